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
    // Returns at once; true when a request was made.
    bool Play();
    void Stop();

signals:
    // A request ended (played to its end, cancelled or failed). For tests.
    void finished(bool played);

private:
    struct Impl;
    Impl *d;
};
