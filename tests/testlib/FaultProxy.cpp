/*
 * Takes connections on a local port, cuts each byte stream into HTTP requests and numbers them in
 * arrival order; each request gets the fault set for its number, else the one set for all. Pass,
 * Truncated, InvalidXml and Huge on methods other than PROPFIND and REPORT, and NotFound on DELETE
 * go upstream through the network access manager and are answered, whole or spoilt, on the same
 * socket. Every other fault is answered or withheld here and never reaches the server.
 */
#include "testlib/FaultProxy.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTcpSocket>

namespace {
QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 207: return "Multi-Status";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 412: return "Precondition Failed";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Builds a whole HTTP/1.1 answer with a Content-Length that matches the body; each extra header
// must end in CRLF. answer(404, "gone") carries Content-Length: 4.
QByteArray answer(int status, const QByteArray &body, const QByteArray &extraHeaders = {})
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n" + extraHeaders
        + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}
}

FaultProxy::FaultProxy(const QUrl &upstream, QObject *parent) : QObject(parent), m_upstream(upstream)
{
    // Accepted sockets are children of the proxy, so any still open go with it; a socket's partial
    // request buffer goes when it disconnects.
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = m_server.nextPendingConnection()) {
            s->setParent(this);
            connect(s, &QTcpSocket::readyRead, this, [this, s] { readFrom(s); });
            connect(s, &QTcpSocket::disconnected, this, [this, s] {
                m_buffers.remove(s);
                s->deleteLater();
            });
        }
    });
}

FaultProxy::~FaultProxy() = default;

bool FaultProxy::start()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QUrl FaultProxy::map(const QUrl &url) const
{
    QUrl mapped = url;
    mapped.setHost(QStringLiteral("127.0.0.1"));
    mapped.setPort(m_server.serverPort());
    return mapped;
}

void FaultProxy::failAt(int index, Fault fault)
{
    m_faults.insert(index, fault);
}

void FaultProxy::failAll(Fault fault)
{
    m_all = fault;
}

void FaultProxy::readFrom(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    for (;;) {
        // A request is whole once its head ends in a blank line and Content-Length body bytes
        // follow; further requests already buffered are served in the same pass.
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffer.left(end);
        qsizetype length = 0;
        for (const QByteArray &line : head.split('\n')) {
            const QByteArray l = line.trimmed();
            if (l.toLower().startsWith("content-length:"))
                length = l.mid(15).trimmed().toLongLong();
        }
        // Example: a head ending at offset 100 with Content-Length 20 needs 124 buffered bytes;
        // with fewer, it waits for the next readyRead.
        if (buffer.size() < end + 4 + length)
            return;
        const QByteArray body = buffer.mid(end + 4, length);
        buffer.remove(0, end + 4 + length);
        handle(socket, head, body);
        // Hang and Drop remove this socket's buffer, and the reference taken above is then no
        // longer valid, so reading stops.
        if (!m_buffers.contains(socket))
            return;
    }
}

void FaultProxy::handle(QTcpSocket *socket, const QByteArray &head, const QByteArray &body)
{
    const QByteArrayList lines = head.split('\n');
    const QByteArrayList first = lines.value(0).trimmed().split(' ');
    const QByteArray method = first.value(0);
    const QByteArray path = first.value(1);
    QList<QPair<QByteArray, QByteArray>> headers;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray l = lines.at(i).trimmed();
        const qsizetype colon = l.indexOf(':');
        if (colon > 0)
            headers.append({l.left(colon).trimmed(), l.mid(colon + 1).trimmed()});
    }
    // Every whole request takes the next number whatever its fault, so failAt(2, ...) hits the
    // third request since the proxy started.
    const int index = m_requests++;
    m_methods << method;
    Fault fault = m_faults.value(index, m_all);
    // A write's answer has no XML to spoil: the write happens, and the
    // answer's body comes back spoilt.
    // A 404 to a DELETE says the item is gone: it goes, and 404 comes back.
    if (((fault == InvalidXml || fault == Huge) && method != "PROPFIND" && method != "REPORT")
        || (fault == NotFound && method == "DELETE")) {
        forward(socket, method, path, headers, body, fault);
        return;
    }
    switch (fault) {
    case Pass:
        forward(socket, method, path, headers, body, Pass);
        return;
    case Truncated:
        forward(socket, method, path, headers, body, Truncated);
        return;
    case Unauthorized:
        socket->write(answer(401, "no", "WWW-Authenticate: Basic realm=\"test\"\r\n"));
        return;
    case Forbidden:
        socket->write(answer(403, "no"));
        return;
    case NotFound:
        socket->write(answer(404, "gone"));
        return;
    case ServerError:
        socket->write(answer(500, "broken"));
        return;
    case Unavailable:
        socket->write(answer(503, "later", "Retry-After: 120\r\n"));
        return;
    case Hang:
        // Stops reading this line: the client's time-out must end it.
        disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
        m_buffers.remove(socket);
        return;
    case InvalidXml:
        socket->write(answer(207, "<?xml version=\"1.0\"?><multistatus xmlns=\"DAV:\"><response><href>/x",
                             "Content-Type: application/xml; charset=utf-8\r\n"));
        return;
    case Huge: {
        const QByteArray open = "<?xml version=\"1.0\"?>\n<multistatus xmlns=\"DAV:\">";
        const QByteArray close = "</multistatus>\n";
        // Exactly 50 MiB as announced: the opening tag, spaces written in 1 MiB pieces, then the
        // closing tag, all queued at once on the socket.
        const qsizetype size = 50 * 1024 * 1024;
        socket->write("HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml; charset=utf-8\r\nContent-Length: "
                      + QByteArray::number(size) + "\r\n\r\n" + open);
        const QByteArray blanks(1024 * 1024, ' ');
        qsizetype left = size - open.size() - close.size();
        while (left > 0) {
            const qsizetype n = std::min(left, blanks.size());
            socket->write(blanks.constData(), n);
            left -= n;
        }
        socket->write(close);
        return;
    }
    case Drop:
        m_buffers.remove(socket);
        // The buffer goes first so readFrom stops; abort closes the line at once and drops
        // anything queued.
        socket->abort();
        return;
    }
}

// Sends the request upstream with the same method, path, headers and body, and writes the answer
// back on the client socket, changed as spoil says.
void FaultProxy::forward(QTcpSocket *socket, const QByteArray &method, const QByteArray &path,
                         const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &body, Fault spoil)
{
    QUrl target = m_upstream.resolved(QUrl::fromEncoded(path));
    QNetworkRequest request(target);
    // Redirects are not followed, so a 301 or 302 reaches the client, with its Location mapped
    // back to the proxy below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : headers) {
        const QByteArray n = name.toLower();
        if (n == "host" || n == "connection" || n == "content-length" || n == "accept-encoding")
            continue;
        request.setRawHeader(name, value);
    }
    QNetworkReply *reply = m_net.sendCustomRequest(request, method, body);
    // A client that hangs up first has its socket deleted later, which leaves the guard null, and
    // the upstream answer is then dropped.
    QPointer<QTcpSocket> guard(socket);
    connect(reply, &QNetworkReply::finished, this, [this, reply, guard, spoil] {
        reply->deleteLater();
        if (!guard)
            return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Status 0 means no HTTP answer came from upstream, so the client's line is cut too.
        if (status == 0) {
            m_buffers.remove(guard);
            guard->abort();
            return;
        }
        QByteArray body = reply->readAll();
        if (spoil == NotFound) {
            guard->write(answer(404, "gone"));
            return;
        }
        if (spoil == InvalidXml)
            body = "<?xml version=\"1.0\"?><multistatus xmlns=\"DAV:\"><response><href>/x";
        else if (spoil == Huge)
            body = QByteArray(50 * 1024 * 1024, ' ');
        QByteArray extra;
        for (const auto &[name, value] : reply->rawHeaderPairs()) {
            const QByteArray n = name.toLower();
            // Framing and encoding headers are dropped because answer writes a fresh
            // Content-Length for the body actually sent.
            if (n == "content-length" || n == "transfer-encoding" || n == "connection" || n == "content-encoding")
                continue;
            QByteArray v = value;
            // A Location at the upstream becomes the proxy's host and port with the same path, so
            // a following request comes back through the proxy.
            if (n == "location")
                v = map(QUrl::fromEncoded(value)).toEncoded();
            extra += name + ": " + v + "\r\n";
        }
        if (spoil != Truncated) {
            guard->write(answer(status, body, extra));
            return;
        }
        const QByteArray whole = answer(status, body, extra);
        // Example: a 40-byte head and a 100-byte body send 90 bytes, which is the head and half
        // the body; with no body, 20 bytes of the head go out.
        const qsizetype headEnd = whole.indexOf("\r\n\r\n") + 4;
        // An answer with no body is cut in its head.
        guard->write(whole.left(body.isEmpty() ? headEnd / 2 : headEnd + body.size() / 2));
        guard->flush();
        m_buffers.remove(guard);
        guard->disconnectFromHost();
    });
}
