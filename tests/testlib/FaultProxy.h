#pragma once
// An HTTP proxy on 127.0.0.1 in front of a real CalDAV server that passes
// every request through, except the ones told to fail, which get the fault
// instead: the answers a real server gives when something is wrong with it
// or the line to it, at exactly the request a test chooses.
#include <QByteArray>
#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

class FaultProxy : public QObject {
    Q_OBJECT
public:
    enum Fault {
        Pass,
        Unauthorized,      // 401
        Forbidden,         // 403
        NotFound,          // 404
        ServerError,       // 500
        Unavailable,       // 503 with Retry-After: 120
        Truncated,         // the server's answer, cut in the middle, then the line drops
        Hang,              // read, never answered
        InvalidXml,        // 207 with a body that is no XML
        Huge,              // 207 of 50 MB: a well-formed multistatus with nothing in it
        Drop,              // the line drops before any answer
    };
    Q_ENUM(Fault)

    explicit FaultProxy(const QUrl &upstream, QObject *parent = nullptr);
    ~FaultProxy() override;

    bool start();
    // The proxy's address for the upstream's `url` (same path).
    QUrl map(const QUrl &url) const;
    // The request numbered `index` from the proxy's start (0 = the first)
    // gets `fault`; every other passes.
    void failAt(int index, Fault fault);
    // Every request from now on gets `fault` (Pass: back to normal).
    void failAll(Fault fault);
    int requests() const { return m_requests; }
    // The methods of the requests seen, in order.
    const QByteArrayList &methods() const { return m_methods; }

private:
    struct Pending;
    void readFrom(QTcpSocket *socket);
    void handle(QTcpSocket *socket, const QByteArray &head, const QByteArray &body);
    void forward(QTcpSocket *socket, const QByteArray &method, const QByteArray &path,
                 const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &body, Fault spoil);

    QUrl m_upstream;
    QTcpServer m_server;
    QNetworkAccessManager m_net;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QHash<int, Fault> m_faults;
    Fault m_all = Pass;
    int m_requests = 0;
    QByteArrayList m_methods;
};
