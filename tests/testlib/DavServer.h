#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

// A real CalDAV server (Debian's radicale or xandikos) on 127.0.0.1 and a
// free port, serving a throw-away folder. It is stopped when the object
// goes, so a failing test leaves nothing running.
class DavServer
{
public:
    enum Kind { Radicale, Xandikos };
    explicit DavServer(Kind kind);
    ~DavServer();
    DavServer(const DavServer &) = delete;
    DavServer &operator=(const DavServer &) = delete;

    // Starts it and waits (bounded) until it accepts connections. False,
    // with the reason in error(), when it does not come up.
    bool start();
    QString error() const { return m_error; }
    QUrl url() const;  // http://127.0.0.1:PORT/
    // Any user name and password are accepted; radicale takes the user name
    // as the principal.
    static QString user() { return QStringLiteral("tester"); }
    static QString password() { return QStringLiteral("secret"); }

    // The server dies at once (SIGKILL), as a crashed or unplugged one.
    void kill();
    // Started again on the same port and folder, after kill().
    bool restart();

private:
    bool startOnce();
    bool launch();
    void stop();

    Kind m_kind;
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};
