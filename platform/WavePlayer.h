#pragma once
// The wave player: plays a sound file once, asynchronously. A new request
// cancels a sound still playing; an empty name plays nothing; a name that
// cannot be played gives the desktop's default alarm sound, and says why
// (fellBack). Failures are never shown to the user. The GUI thread never
// waits for the sound system.
#include <QObject>
#include <QString>

class WavePlayer : public QObject {
    Q_OBJECT
public:
    explicit WavePlayer(QObject *parent = nullptr);
    ~WavePlayer() override;   // stops a sound still playing

    QString FileName;
    // Returns at once; true when a request was made. A relative name is
    // taken against the current working folder at the moment of the call.
    bool Play();
    void Stop();

    // What a wave file is to the player.
    enum class Kind {
        Direct,      // uncompressed 8- or 16-bit PCM: handed to the sound system as it is
        Converted,   // 24- or 32-bit PCM, 32- or 64-bit float, or either in the
                     // extensible format: played from a 16-bit copy
        Unplayable,  // anything else: the default alarm plays instead
    };
    struct Wave {
        Kind kind = Kind::Unplayable;
        QString reason;   // why an unplayable file cannot be played, in words for the log
        quint16 channels = 0;
        quint32 rate = 0;
        quint16 containerBytes = 0;   // bytes of one sample of one channel
        bool isFloat = false;
        qint64 dataOffset = 0;
        qint64 dataSize = 0;   // as far as the file holds it
    };
    static Wave Inspect(const QString &path);

    // True for a file handed to the sound system as it is.
    static bool IsPlayableWave(const QString &path);

    // Writes the samples of a Converted (or Direct) wave at `path` to `out`
    // as a 16-bit PCM wave file; false when reading or writing fails.
    static bool WriteAs16Bit(const QString &path, const Wave &wave, const QString &out);

signals:
    // A request ended: played to its end (true; the default alarm counts),
    // or cancelled, superseded or failed (false). Exactly once per request
    // for which Play() returned true, on the thread the player lives in.
    void finished(bool played);
    // The file of a request could not be played and the default alarm was
    // asked for instead; `reason` says why. On the thread the player lives in.
    void fellBack(const QString &file, const QString &reason);

private:
    struct Impl;
    Impl *d;
};
