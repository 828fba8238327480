#pragma once
// The wave player: plays a sound file once, asynchronously. A new request
// cancels a sound still playing; an empty name plays nothing; a name that
// cannot be played gives the desktop's default alarm sound. Failures are
// never reported to the user. The GUI thread never waits for the sound system.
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

    // True for a RIFF/WAVE file with uncompressed 8- or 16-bit PCM samples,
    // the only kind the sound system is handed as a file; anything else
    // plays the default alarm instead.
    static bool IsPlayableWave(const QString &path);

signals:
    // A request ended: played to its end (true; the default alarm counts),
    // or cancelled, superseded or failed (false). Exactly once per request
    // for which Play() returned true, on the thread the player lives in.
    void finished(bool played);

private:
    struct Impl;
    Impl *d;
};
