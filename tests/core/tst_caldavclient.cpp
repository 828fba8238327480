// The CalDAV client against the two real servers Debian packages, and
// against a tiny HTTP server of our own for the faults they cannot produce.
#include "core/CalDavClient.h"
#include "testlib/DavServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

// Runs the event loop until the call reports, bounded.
template <typename Result, typename Call>
Result await(Call call, int ms = 20000)
{
    // Stays empty until the callback stores the result. Each wait is capped at 50 ms, so the
    // deadline is checked again even when no events come.
    std::optional<Result> result;
    call([&](const Result &r) { result = r; });
    const QDeadlineTimer deadline(ms);
    while (!result && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // On giving up, await builds a default result marked Timeout, so callers compare status kinds
    // the same way whether or not an answer came.
    if (!result) {
        Result none;
        // if constexpr picks the status to mark: the result itself when it is a CalDavStatus,
        // otherwise its status member.
        CalDavStatus &status = [&]() -> CalDavStatus & {
            if constexpr (std::is_same_v<Result, CalDavStatus>)
                return none;
            else
                return none.status;
        }();
        status.kind = CalDavStatus::Timeout;
        status.message = QStringLiteral("the test gave up waiting");
        return none;
    }
    return *result;
}

// Builds one VTODO inside a VCALENDAR, with CRLF line endings as iCalendar requires. The
// two-argument arg() fills %1 and %2 in one pass, so a summary holding "%2" is not substituted
// again.
QByteArray todo(const QString &uid, const QString &summary)
{
    return QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//tidemarkpost test//EN\r\nBEGIN:VTODO\r\n"
                          "UID:%1\r\nDTSTAMP:20260101T100000Z\r\nSUMMARY:%2\r\nEND:VTODO\r\nEND:VCALENDAR\r\n")
        .arg(uid, summary)
        .toUtf8();
}

// Answers each request on 127.0.0.1 with the next canned answer; an empty
// answer means never answer. Keeps the requests it read.
class FakeHttp : public QObject
{
public:
    struct Answer {
        QByteArray bytes;
        bool closeEarly = false;  // send the bytes, then drop the connection
    };
    // Answers are used in order, one for each complete request, whatever connection it came on.
    // Requests keeps each full request, headers and body.
    QList<Answer> answers;
    QList<QByteArray> requests;
    int connections = 0;

    FakeHttp()
    {
        // Port 0 lets the system pick a free port; url() reads it back.
        QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                ++connections;
                // Parented to the fake, so the sockets are deleted with it.
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { readFrom(s); });
            }
        });
    }
    QUrl url(const QString &path = QStringLiteral("/cal/")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

private:
    // Data may come in pieces, so each socket keeps a buffer. A request counts only once the blank
    // line after the headers and Content-Length bytes of body are in. With the headers ending at
    // offset 100 and "Content-Length: 50", 154 bytes are needed. Only that request is cut from the
    // buffer, so bytes of a following request stay.
    void readFrom(QTcpSocket *s)
    {
        QByteArray &buffer = m_buffers[s];
        buffer += s->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        qsizetype length = 0;
        // Header names are matched case-insensitively; the 15 bytes skipped are "content-length:".
        for (const QByteArray &line : buffer.left(end).split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (buffer.size() < end + 4 + length)
            return;
        requests.append(buffer.left(end + 4 + length));
        buffer.remove(0, end + 4 + length);
        // With no answers left, the request is still recorded but gets no reply.
        if (answers.isEmpty())
            return;
        const Answer a = answers.takeFirst();
        // An empty answer leaves the client waiting, which is how the timeout test holds a request
        // open.
        if (a.bytes.isEmpty())
            return;
        s->write(a.bytes);
        s->flush();
        // Every answer ends its connection after writing, so a client never reuses one and each
        // further request opens a new connection.
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    // Per-socket bytes read but not yet taken as a full request.
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// Content-Length always matches the body, and Connection: close is always added. Each header
// passed in must end in CRLF; for body "no" the header is "Content-Length: 2".
QByteArray http(const QByteArray &statusLine, const QByteArray &headers, const QByteArray &body)
{
    return "HTTP/1.1 " + statusLine + "\r\n" + headers + "Content-Length: " + QByteArray::number(body.size())
           + "\r\nConnection: close\r\n\r\n" + body;
}

// Binds the d prefix to the DAV: namespace; inner responses must use that prefix.
QByteArray multistatus(const QByteArray &inner)
{
    return "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\">" + inner + "</d:multistatus>";
}

}  // namespace

class TestCalDavClient : public QObject
{
    Q_OBJECT

private slots:
    void discoveryFindsTaskListsOnly_data();
    void discoveryFindsTaskListsOnly();
    // These _data slots share servers(), so each test runs once against each packaged server.
    void itemRoundTrip_data() { servers(); }
    void itemRoundTrip();
    void fetchInBatches_data() { servers(); }
    void fetchInBatches();
    void changesSinceToken_data() { servers(); }
    void changesSinceToken();
    void madeUpTokenIsRefused_data() { servers(); }
    void madeUpTokenIsRefused();

    void faults_data();
    void faults();
    void syncFollowsPaging();
    void fetchTellsGoneFromLeftOut_data();
    void fetchTellsGoneFromLeftOut();
    void xmlRequestsCarryTypeAndDepth();
    void plainHttpOnlyToThisMachine_data();
    void plainHttpOnlyToThisMachine();
    void timeout();
    void unreachable();
    void untrustedCertificate();
    void discoveryRedirects_data();
    void discoveryRedirects();

private:
    // One row for each server kind, stored as an int in the "kind" column.
    void servers()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("radicale") << int(DavServer::Radicale);
        QTest::newRow("xandikos") << int(DavServer::Xandikos);
    }
    // Starts the row's server and a client on it with a fresh task list.
    bool setUp(std::unique_ptr<DavServer> &server, CalDavClient &client, QUrl *list, QUrl *home = nullptr)
    {
        // QFETCH works here because setUp runs inside a data-driven test function. Any failure
        // returns false after a warning, so QVERIFY(setUp(...)) fails with the reason in the log.
        QFETCH(int, kind);
        server = std::make_unique<DavServer>(DavServer::Kind(kind));
        if (!server->start()) {
            qWarning("%s", qPrintable(server->error()));
            return false;
        }
        client.setCredentials(DavServer::user(), DavServer::password());
        // The generic done parameter is the callback await passes in; discover reports through it.
        const auto found = await<CalDavDiscovery>([&](auto done) { client.discover(server->url(), done); });
        if (!found.status.ok() || found.home.isEmpty()) {
            qWarning("discovery: %s", qPrintable(found.status.message));
            return false;
        }
        // The new collection gets a non-ASCII display name, which discovery must give back
        // unchanged.
        const auto made = await<CalDavWrite>([&](auto done) {
            client.createTaskList(found.home, QStringLiteral("tide-tasks"), QStringLiteral("Úlohy"), done);
        });
        if (!made.status.ok()) {
            qWarning("create: %s", qPrintable(made.status.message));
            return false;
        }
        *list = made.url;
        // home is optional; only callers that need it pass it.
        if (home)
            *home = found.home;
        return true;
    }
};

void TestCalDavClient::discoveryFindsTaskListsOnly_data()
{
    QTest::addColumn<int>("kind");
    // Xandikos ignores the component set asked for at creation and lets
    // every calendar hold tasks, so there the events calendar is one too.
    QTest::addColumn<bool>("eventsCalendarHoldsTasks");
    QTest::newRow("radicale") << int(DavServer::Radicale) << false;
    QTest::newRow("xandikos") << int(DavServer::Xandikos) << true;
}

void TestCalDavClient::discoveryFindsTaskListsOnly()
{
    QFETCH(bool, eventsCalendarHoldsTasks);
    std::unique_ptr<DavServer> server;
    CalDavClient client;
    QUrl list, home;
    QVERIFY(setUp(server, client, &list, &home));

    // An events-only calendar beside it, made by hand.
    QNetworkAccessManager net;
    // Resolved against the home URL, so it becomes a sibling of the task list inside the home
    // collection.
    QNetworkRequest request(home.resolved(QUrl(QStringLiteral("events-only/"))));
    request.setRawHeader("Content-Type", "application/xml; charset=utf-8");
    // The credentials are written out by hand here, since this request goes around the client.
    request.setRawHeader("Authorization", "Basic " + QByteArray("tester:secret").toBase64());
    QNetworkReply *reply = net.sendCustomRequest(request, "MKCALENDAR",
        "<?xml version=\"1.0\"?><c:mkcalendar xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:set><d:prop>"
        "<c:supported-calendar-component-set><c:comp name=\"VEVENT\"/></c:supported-calendar-component-set>"
        "</d:prop></d:set></c:mkcalendar>");
    // QTRY keeps the event loop running while it waits; 201 Created is the success answer to
    // MKCALENDAR.
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 20000);
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
    delete reply;

    const auto found = await<CalDavDiscovery>([&](auto done) { client.discover(server->url(), done); });
    QVERIFY2(found.status.ok(), qPrintable(found.status.message));
    const QUrl events = request.url();
    bool sawList = false, sawEvents = false;
    // Collections are matched by path only, so scheme, host and port in the reported URL do not
    // matter.
    for (const CalDavCollection &c : found.taskLists) {
        if (c.url.path() == events.path()) {
            sawEvents = true;
            QVERIFY(c.components.contains(QStringLiteral("VTODO")));
        }
        if (c.url.path() == list.path()) {
            sawList = true;
            QCOMPARE(c.displayName, QStringLiteral("Úlohy"));
            QVERIFY(c.components.contains(QStringLiteral("VTODO")));
            // Discovery also reports each collection's sync token.
            QVERIFY(!c.syncToken.isEmpty());
        }
    }
    QVERIFY(sawList);
    QCOMPARE(sawEvents, eventsCalendarHoldsTasks);
}

void TestCalDavClient::itemRoundTrip()
{
    std::unique_ptr<DavServer> server;
    CalDavClient client;
    QUrl list;
    QVERIFY(setUp(server, client, &list));
    const QUrl item = list.resolved(QUrl(QStringLiteral("a-1.ics")));

    // An empty etag makes the put conditional on the item not existing yet, as the 412 for the
    // second put shows.
    auto first = await<CalDavWrite>([&](auto done) { client.put(item, todo(QStringLiteral("a-1"), QStringLiteral("Call")), {}, done); });
    QVERIFY2(first.status.ok(), qPrintable(first.status.message));
    // Creating it again must not overwrite what is there.
    auto again = await<CalDavWrite>([&](auto done) { client.put(item, todo(QStringLiteral("a-1"), QStringLiteral("Other")), {}, done); });
    QCOMPARE(again.status.kind, CalDavStatus::PreconditionFailed);
    QCOMPARE(again.status.httpStatus, 412);

    auto listing = await<CalDavListing>([&](auto done) { client.listEtags(list, done); });
    QVERIFY2(listing.status.ok(), qPrintable(listing.status.message));
    QCOMPARE(listing.items.size(), 1);
    QCOMPARE(listing.items.first().url.path(), item.path());
    const QString etag1 = listing.items.first().etag;
    QVERIFY(!etag1.isEmpty());
    // A server may leave the etag out of the put's answer, so it is compared only when given.
    if (!first.etag.isEmpty())
        QCOMPARE(first.etag, etag1);

    auto got = await<CalDavItems>([&](auto done) { client.fetch(list, {item}, done); });
    QVERIFY2(got.status.ok(), qPrintable(got.status.message));
    QCOMPARE(got.items.size(), 1);
    QCOMPARE(got.items.first().etag, etag1);
    QVERIFY(got.items.first().data.contains("SUMMARY:Call"));

    // The update with etag1 succeeds and changes the etag, so the same etag then fails for both
    // put and remove.
    auto changed = await<CalDavWrite>([&](auto done) { client.put(item, todo(QStringLiteral("a-1"), QStringLiteral("Call back")), etag1, done); });
    QVERIFY2(changed.status.ok(), qPrintable(changed.status.message));
    auto stale = await<CalDavWrite>([&](auto done) { client.put(item, todo(QStringLiteral("a-1"), QStringLiteral("Lost")), etag1, done); });
    QCOMPARE(stale.status.kind, CalDavStatus::PreconditionFailed);
    auto staleDelete = await<CalDavStatus>([&](auto done) { client.remove(item, etag1, done); });
    QCOMPARE(staleDelete.kind, CalDavStatus::PreconditionFailed);

    listing = await<CalDavListing>([&](auto done) { client.listEtags(list, done); });
    QCOMPARE(listing.items.size(), 1);
    const QString etag2 = listing.items.first().etag;
    QVERIFY(etag2 != etag1);
    auto removed = await<CalDavStatus>([&](auto done) { client.remove(item, etag2, done); });
    QVERIFY2(removed.ok(), qPrintable(removed.message));

    // A removed item is not an error: it comes back in missing, with no item data.
    got = await<CalDavItems>([&](auto done) { client.fetch(list, {item}, done); });
    QVERIFY2(got.status.ok(), qPrintable(got.status.message));
    QVERIFY(got.items.isEmpty());
    QCOMPARE(got.missing, QList<QUrl>{item});
    // Drops kept-alive connections while the server is still running.
    client.closeIdleConnections();
}

void TestCalDavClient::fetchInBatches()
{
    std::unique_ptr<DavServer> server;
    CalDavClient client;
    QUrl list;
    QVERIFY(setUp(server, client, &list));
    // With batches of two, the five items plus one missing URL make six, which the client fetches
    // in three requests.
    client.setMultigetBatch(2);
    QList<QUrl> items;
    for (int i = 0; i < 5; ++i) {
        const QString uid = QStringLiteral("b-%1").arg(i);
        items.append(list.resolved(QUrl(uid + QStringLiteral(".ics"))));
        auto w = await<CalDavWrite>([&](auto done) { client.put(items.last(), todo(uid, QStringLiteral("Task %1").arg(i)), {}, done); });
        QVERIFY2(w.status.ok(), qPrintable(w.status.message));
    }
    // Never created, so the server reports it as not found.
    const QUrl gone = list.resolved(QUrl(QStringLiteral("never-there.ics")));
    auto got = await<CalDavItems>([&](auto done) { client.fetch(list, items + QList<QUrl>{gone}, done); });
    QVERIFY2(got.status.ok(), qPrintable(got.status.message));
    QCOMPARE(got.items.size(), 5);
    // The order across batches is not fixed, so items are sorted by path. b-0 to b-4 sort in
    // creation order, so index i matches items[i].
    std::sort(got.items.begin(), got.items.end(), [](const CalDavItem &x, const CalDavItem &y) { return x.url.path() < y.url.path(); });
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(got.items.at(i).url.path(), items.at(i).path());
        QVERIFY(got.items.at(i).data.contains(QStringLiteral("SUMMARY:Task %1").arg(i).toUtf8()));
    }
    QCOMPARE(got.missing, QList<QUrl>{gone});
}

void TestCalDavClient::fetchTellsGoneFromLeftOut_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("kind");
    // a.ics comes back with an etag and data; gone reports b.ics as 404 with no propstat.
    const QByteArray here = "<d:response><d:href>/cal/a.ics</d:href><d:propstat><d:prop><d:getetag>\"1\"</d:getetag>"
                            "<c:calendar-data xmlns:c=\"urn:ietf:params:xml:ns:caldav\">BEGIN:VCALENDAR</c:calendar-data>"
                            "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
    const QByteArray gone = "<d:response><d:href>/cal/b.ics</d:href><d:status>HTTP/1.1 404 Not Found</d:status></d:response>";
    QTest::newRow("each answered") << http("207 Multi-Status", "", multistatus(here + gone)) << int(CalDavStatus::Ok);
    // An answer that leaves an item out says nothing of it: taken for gone,
    // the sync would delete it here.
    QTest::newRow("one left out") << http("207 Multi-Status", "", multistatus(here)) << int(CalDavStatus::BadResponse);
    // Leaves both items out, so it fails in the same way.
    QTest::newRow("empty") << http("207 Multi-Status", "", multistatus({})) << int(CalDavStatus::BadResponse);
}

void TestCalDavClient::fetchTellsGoneFromLeftOut()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, kind);
    FakeHttp fake;
    fake.answers.append({answer});
    CalDavClient client;
    const QUrl a = fake.url(QStringLiteral("/cal/a.ics")), b = fake.url(QStringLiteral("/cal/b.ics"));
    const auto got = await<CalDavItems>([&](auto done) { client.fetch(fake.url(), {a, b}, done); });
    QCOMPARE(int(got.status.kind), kind);
    // Contents are checked only in the Ok row; in failing rows only the kind matters.
    if (got.status.ok()) {
        QCOMPARE(got.items.size(), 1);
        QCOMPARE(got.items.first().url, a);
        QCOMPARE(got.missing, QList<QUrl>{b});
    }
}

void TestCalDavClient::changesSinceToken()
{
    std::unique_ptr<DavServer> server;
    CalDavClient client;
    QUrl list;
    QVERIFY(setUp(server, client, &list));

    // An empty token asks for a first full sync. An empty list gives no changes but must still
    // give a token to start from.
    auto initial = await<CalDavChanges>([&](auto done) { client.changesSince(list, {}, done); });
    QVERIFY2(initial.status.ok(), qPrintable(initial.status.message));
    QVERIFY(initial.changed.isEmpty());
    QVERIFY(!initial.syncToken.isEmpty());
    // The cheap state query must report the same token as the sync.
    auto state = await<CalDavCollectionState>([&](auto done) { client.collectionState(list, done); });
    QVERIFY2(state.status.ok(), qPrintable(state.status.message));
    QCOMPARE(state.syncToken, initial.syncToken);

    const QUrl a = list.resolved(QUrl(QStringLiteral("c-a.ics")));
    const QUrl b = list.resolved(QUrl(QStringLiteral("c-b.ics")));
    QVERIFY(await<CalDavWrite>([&](auto done) { client.put(a, todo(QStringLiteral("c-a"), QStringLiteral("A")), {}, done); }).status.ok());
    QVERIFY(await<CalDavWrite>([&](auto done) { client.put(b, todo(QStringLiteral("c-b"), QStringLiteral("B")), {}, done); }).status.ok());

    auto added = await<CalDavChanges>([&](auto done) { client.changesSince(list, initial.syncToken, done); });
    QVERIFY2(added.status.ok(), qPrintable(added.status.message));
    QStringList paths;
    for (const auto &c : added.changed) {
        paths.append(c.url.path());
        QVERIFY(!c.etag.isEmpty());
    }
    paths.sort();
    QCOMPARE(paths, (QStringList{a.path(), b.path()}));
    QVERIFY(added.deleted.isEmpty());
    QVERIFY(added.syncToken != initial.syncToken);
    state = await<CalDavCollectionState>([&](auto done) { client.collectionState(list, done); });
    QCOMPARE(state.syncToken, added.syncToken);

    QString etagA, etagB;
    // The ternary chooses which string to assign; any item other than a is taken as b.
    for (const auto &c : added.changed)
        (c.url.path() == a.path() ? etagA : etagB) = c.etag;
    QVERIFY(await<CalDavWrite>([&](auto done) { client.put(a, todo(QStringLiteral("c-a"), QStringLiteral("A2")), etagA, done); }).status.ok());
    QVERIFY(await<CalDavStatus>([&](auto done) { client.remove(b, etagB, done); }).ok());

    // Since the second token, a shows as changed with a new etag and b shows in deleted, not in
    // changed.
    auto later = await<CalDavChanges>([&](auto done) { client.changesSince(list, added.syncToken, done); });
    QVERIFY2(later.status.ok(), qPrintable(later.status.message));
    QCOMPARE(later.changed.size(), 1);
    QCOMPARE(later.changed.first().url.path(), a.path());
    QVERIFY(later.changed.first().etag != etagA);
    QCOMPARE(later.deleted.size(), 1);
    QCOMPARE(later.deleted.first().path(), b.path());
}

void TestCalDavClient::madeUpTokenIsRefused()
{
    std::unique_ptr<DavServer> server;
    CalDavClient client;
    QUrl list;
    QVERIFY(setUp(server, client, &list));
    // A token this server never issued must come back as RefusedSyncToken, the kind that sends a
    // caller back to a full listing.
    auto refused = await<CalDavChanges>([&](auto done) {
        client.changesSince(list, QStringLiteral("http://radicale.org/ns/sync/0123456789abcdef"), done);
    });
    QCOMPARE(refused.status.kind, CalDavStatus::RefusedSyncToken);
    // The fallback works on the same collection.
    auto listing = await<CalDavListing>([&](auto done) { client.listEtags(list, done); });
    QVERIFY2(listing.status.ok(), qPrintable(listing.status.message));
}

void TestCalDavClient::faults_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("closeEarly");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("retryAfter");  // -1: none; else at most this, and within 60 s of it

    // One item with an etag and no calendar data: a valid listing answer.
    const QByteArray ok207 = multistatus("<d:response><d:href>/cal/x.ics</d:href><d:propstat><d:prop><d:getetag>\"1\"</d:getetag>"
                                         "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>");
    // A 401 with a challenge; the one-request check in faults() shows the client does not retry
    // with the credentials.
    QTest::newRow("401") << http("401 Unauthorized", "WWW-Authenticate: Basic realm=\"cal\"\r\n", "no") << false
                         << int(CalDavStatus::Unauthorized) << -1;
    QTest::newRow("403") << http("403 Forbidden", "", "") << false << int(CalDavStatus::Forbidden) << -1;
    // Retry-After in its seconds form.
    QTest::newRow("503 seconds") << http("503 Service Unavailable", "Retry-After: 120\r\n", "busy") << false
                                 << int(CalDavStatus::ServerError) << 120;
    // Retry-After in its date form, computed when the data is built. Seconds pass before the
    // client reads it, so faults() accepts 241 to 300 for this 300.
    const QByteArray inFiveMinutes = QDateTime::currentDateTimeUtc().addSecs(300).toString(Qt::RFC2822Date).toLatin1();
    QTest::newRow("429 date") << http("429 Too Many Requests", "Retry-After: " + inFiveMinutes + "\r\n", "") << false
                              << int(CalDavStatus::ServerError) << 300;
    QTest::newRow("500 no retry") << http("500 Internal Server Error", "", "") << false << int(CalDavStatus::ServerError) << -1;
    // Breaks off inside the XML, so the parser fails.
    QTest::newRow("invalid XML") << http("207 Multi-Status", "Content-Type: application/xml\r\n", "<d:multistatus xmlns:d=\"DAV:\"><d:response></d:multi")
                                 << false << int(CalDavStatus::BadResponse) << -1;
    QTest::newRow("not multistatus") << http("207 Multi-Status", "", "<html>hello</html>") << false << int(CalDavStatus::BadResponse) << -1;
    // A multistatus body with status 200 is still refused: only 207 is accepted.
    QTest::newRow("200 not 207") << http("200 OK", "", ok207) << false << int(CalDavStatus::BadResponse) << -1;
    // The body is ok207 plus 2000 spaces, and 1500 bytes are chopped from the end. Only padding
    // goes, so the fake's early close after writing leaves the client short of the declared
    // Content-Length.
    QByteArray cut = http("207 Multi-Status", "", ok207 + QByteArray(2000, ' '));
    cut.chop(1500);
    // Cut in the padding the XML is still whole: only the length shows it.
    QTest::newRow("body cut short") << cut << true << int(CalDavStatus::BadResponse) << -1;
    // Chopping 40 bytes cuts into the closing tags, so both the XML and the length are short.
    QByteArray cutXml = http("207 Multi-Status", "", ok207);
    cutXml.chop(40);
    QTest::newRow("XML cut short") << cutXml << true << int(CalDavStatus::BadResponse) << -1;
    // The 20000 spaces of padding pass the 10000-byte limit set in faults(); here Content-Length
    // announces the size.
    QTest::newRow("too large") << http("207 Multi-Status", "", ok207 + QByteArray(20000, ' ')) << false
                               << int(CalDavStatus::TooLarge) << -1;
    // No Content-Length: the body runs until the connection closes and must still be stopped at
    // the limit.
    QTest::newRow("too large, no length") << "HTTP/1.1 207 Multi-Status\r\nConnection: close\r\n\r\n" + ok207 + QByteArray(20000, ' ')
                                          << true << int(CalDavStatus::TooLarge) << -1;
    QTest::newRow("fits") << http("207 Multi-Status", "", ok207) << false << int(CalDavStatus::Ok) << -1;
}

void TestCalDavClient::faults()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, closeEarly);
    QFETCH(int, kind);
    QFETCH(int, retryAfter);
    FakeHttp fake;
    fake.answers.append({answer, closeEarly});
    CalDavClient client;
    client.setCredentials(QStringLiteral("tester"), QStringLiteral("secret"));
    // The limit that the "too large" rows exceed and "fits" stays under.
    client.setMaxResponseBytes(10000);
    auto listing = await<CalDavListing>([&](auto done) { client.listEtags(fake.url(), done); });
    QCOMPARE(int(listing.status.kind), kind);
    // -1 is the value for no Retry-After.
    if (retryAfter < 0) {
        QCOMPARE(listing.status.retryAfterSeconds, -1);
    } else {
        QVERIFY2(listing.status.retryAfterSeconds <= retryAfter && listing.status.retryAfterSeconds > retryAfter - 60,
                 qPrintable(QString::number(listing.status.retryAfterSeconds)));
    }
    if (kind == CalDavStatus::Ok)
        QCOMPARE(listing.items.size(), 1);
    else
        QVERIFY(listing.items.isEmpty());
    // Every row, Ok included, must carry a message.
    QVERIFY(!listing.status.message.isEmpty());
    // Neither the password nor the encoded Basic credentials may appear in the message.
    QVERIFY(!listing.status.message.contains(QStringLiteral("secret")));
    QVERIFY(!listing.status.message.contains(QString::fromLatin1(QByteArray("tester:secret").toBase64())));
    // The password went only as the request's basic auth.
    QCOMPARE(fake.requests.size(), 1);
    QVERIFY(fake.requests.first().contains("Authorization: Basic " + QByteArray("tester:secret").toBase64()));
}

void TestCalDavClient::syncFollowsPaging()
{
    // The 507 on the collection's own href means more changes remain. The client must ask again
    // with tok-2, the token from that page.
    FakeHttp fake;
    // First page: a changed item, the collection marked 507 and a new token.
    fake.answers.append({http("207 Multi-Status", "", "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\">"
        "<d:response><d:href>/cal/a.ics</d:href><d:propstat><d:prop><d:getetag>\"a1\"</d:getetag></d:prop>"
        "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"
        "<d:response><d:href>/cal/</d:href><d:status>HTTP/1.1 507 Insufficient Storage</d:status></d:response>"
        "<d:sync-token>tok-2</d:sync-token></d:multistatus>")});
    // Second page: a now gone, b changed, no more paging.
    fake.answers.append({http("207 Multi-Status", "", "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\">"
        "<d:response><d:href>/cal/a.ics</d:href><d:status>HTTP/1.1 404 Not Found</d:status></d:response>"
        "<d:response><d:href>/cal/b%20c.ics</d:href><d:propstat><d:prop><d:getetag>\"b1\"</d:getetag></d:prop>"
        "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"
        "<d:sync-token>tok-3</d:sync-token></d:multistatus>")});
    CalDavClient client;
    // a changed on the first page and is gone on the second; the merged result keeps only the
    // deletion, so the later page wins.
    auto changes = await<CalDavChanges>([&](auto done) { client.changesSince(fake.url(), QStringLiteral("tok-1"), done); });
    QVERIFY2(changes.status.ok(), qPrintable(changes.status.message));
    QCOMPARE(changes.syncToken, QStringLiteral("tok-3"));
    QCOMPARE(changes.changed.size(), 1);
    // The href's percent escape stays in the URL, since the expected one is built from the same
    // escaped path.
    QCOMPARE(changes.changed.first().url, fake.url(QStringLiteral("/cal/b%20c.ics")));
    // The etag keeps its quotes as the server sent them.
    QCOMPARE(changes.changed.first().etag, QStringLiteral("\"b1\""));
    QCOMPARE(changes.deleted, QList<QUrl>{fake.url(QStringLiteral("/cal/a.ics"))});
    QCOMPARE(fake.requests.size(), 2);
    // Each token shows up in its request's body.
    QVERIFY(fake.requests.at(0).contains("tok-1"));
    QVERIFY(fake.requests.at(1).contains("tok-2"));
}

void TestCalDavClient::xmlRequestsCarryTypeAndDepth()
{
    FakeHttp fake;
    fake.answers.append({http("207 Multi-Status", "", multistatus({}))});
    CalDavClient client;
    auto listing = await<CalDavListing>([&](auto done) { client.listEtags(fake.url(), done); });
    QVERIFY2(listing.status.ok(), qPrintable(listing.status.message));
    QCOMPARE(fake.requests.size(), 1);
    const QByteArray request = fake.requests.first();
    QVERIFY(request.startsWith("PROPFIND /cal/ HTTP/1.1\r\n"));
    QVERIFY(request.contains("\r\nContent-Type: application/xml; charset=utf-8\r\n"));
    QVERIFY(request.contains("\r\nDepth: 1\r\n"));
    // No credentials were set, so no Authorization header may be sent.
    QVERIFY(!request.contains("Authorization:"));
}

void TestCalDavClient::plainHttpOnlyToThisMachine_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("allowed");
    // Every 127.x.x.x address counts as loopback, as does ::1. A name counts only when it is
    // exactly localhost, so a name starting with it does not.
    QTest::newRow("127.0.0.1") << QUrl(QStringLiteral("http://127.0.0.1:5232/")) << true;
    QTest::newRow("127.8.9.1") << QUrl(QStringLiteral("http://127.8.9.1/")) << true;
    QTest::newRow("::1") << QUrl(QStringLiteral("http://[::1]:5232/")) << true;
    QTest::newRow("localhost") << QUrl(QStringLiteral("http://localhost/")) << true;
    QTest::newRow("LAN address") << QUrl(QStringLiteral("http://192.168.1.10/")) << false;
    QTest::newRow("name") << QUrl(QStringLiteral("http://cal.example.org/")) << false;
    QTest::newRow("localhost-like name") << QUrl(QStringLiteral("http://localhost.example.org/")) << false;
    QTest::newRow("128.0.0.1") << QUrl(QStringLiteral("http://128.0.0.1/")) << false;
    QTest::newRow("ftp") << QUrl(QStringLiteral("ftp://127.0.0.1/")) << false;
}

void TestCalDavClient::plainHttpOnlyToThisMachine()
{
    QFETCH(QUrl, url);
    QFETCH(bool, allowed);
    // Both parts are needed: the ftp row is loopback but fails on the scheme.
    QCOMPARE(CalDavClient::isLoopback(url) && url.scheme() == QLatin1String("http"), allowed);
    if (allowed)
        return;
    // Refused before any connection: a reserved address that would otherwise
    // hang or fail with a network error.
    CalDavClient client;
    // With a 60 s timeout, an answer inside the 5 s wait below shows the URL was refused, not
    // tried.
    client.setTimeout(60000);
    QElapsedTimer clock;
    clock.start();
    bool calledAtOnce = false;
    std::optional<CalDavDiscovery> found;
    client.discover(url, [&](const CalDavDiscovery &d) { found = d; });
    // Read right after discover returns: the callback must be queued, never called from inside the
    // call.
    calledAtOnce = found.has_value();
    QTRY_VERIFY_WITH_TIMEOUT(found.has_value(), 5000);
    QVERIFY2(!calledAtOnce, "the result must come from the event loop, not from inside the call");
    QCOMPARE(found->status.kind, CalDavStatus::InsecureAddress);
    // The message names the refused host.
    QVERIFY(found->status.message.contains(url.host()));
}

void TestCalDavClient::timeout()
{
    FakeHttp fake;
    // A default Answer has empty bytes: the request is read and recorded, and nothing is sent
    // back.
    fake.answers.append(FakeHttp::Answer{});  // reads the request, never answers
    CalDavClient client;
    // 300 ms, far below await's 20 s bound.
    client.setTimeout(300);
    auto state = await<CalDavCollectionState>([&](auto done) { client.collectionState(fake.url(), done); });
    QCOMPARE(state.status.kind, CalDavStatus::Timeout);
    // The request reached the server, so the timeout came while waiting for the answer, not while
    // connecting.
    QCOMPARE(fake.requests.size(), 1);
}

void TestCalDavClient::unreachable()
{
    // The probe takes a free port and closes at the end of the block, so nothing listens there.
    // The refused connection must give Offline with no HTTP status.
    quint16 port = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    CalDavClient client;
    auto found = await<CalDavDiscovery>([&](auto done) {
        client.discover(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)), done);
    });
    QCOMPARE(found.status.kind, CalDavStatus::Offline);
    QCOMPARE(found.status.httpStatus, 0);
}

void TestCalDavClient::untrustedCertificate()
{
    // A self-signed certificate: a TLS error that must never be waved through.
    QFile certFile(QStringLiteral(TIDE_FIXTURES "/caldav/selfsigned.crt"));
    QFile keyFile(QStringLiteral(TIDE_FIXTURES "/caldav/selfsigned.key"));
    QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(certFile.readAll()));
    // The fixture key is read as RSA.
    tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    QSslServer server;
    server.setSslConfiguration(tls);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    int requests = 0;
    // Every socket the server hands over counts each batch of readable data as a request.
    connect(&server, &QSslServer::pendingConnectionAvailable, this, [&] {
        while (QTcpSocket *s = server.nextPendingConnection())
            connect(s, &QTcpSocket::readyRead, s, [&requests] { ++requests; });
    });

    CalDavClient client;
    client.setCredentials(QStringLiteral("tester"), QStringLiteral("secret"));
    auto listing = await<CalDavListing>([&](auto done) {
        client.listEtags(QUrl(QStringLiteral("https://127.0.0.1:%1/cal/").arg(server.serverPort())), done);
    });
    QCOMPARE(listing.status.kind, CalDavStatus::Certificate);
    // No request data reached the server: the credentials never went over the untrusted
    // connection.
    QCOMPARE(requests, 0);
}

void TestCalDavClient::discoveryRedirects_data()
{
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("requests");  // reaching the fake server
    // Followed on this machine: the principal then the home.
    QTest::newRow("same server") << QByteArray("/dav/") << int(CalDavStatus::Ok) << 3;
    // Never followed to plain http elsewhere, not even to ask.
    QTest::newRow("plain http elsewhere") << QByteArray("http://192.168.1.10/dav/") << int(CalDavStatus::InsecureAddress) << 1;
}

void TestCalDavClient::discoveryRedirects()
{
    QFETCH(QByteArray, location);
    QFETCH(int, kind);
    QFETCH(int, requests);
    FakeHttp fake;
    // The first answer redirects /.well-known/caldav. The second gives the principal's home set as
    // /dav/home/. The third lists the home holding only itself, so no task lists are found.
    fake.answers.append({http("301 Moved Permanently", "Location: " + location + "\r\n", "")});
    fake.answers.append({http("207 Multi-Status", "", multistatus(
        "<d:response><d:href>/dav/</d:href><d:propstat><d:prop><c:calendar-home-set xmlns:c=\"urn:ietf:params:xml:ns:caldav\">"
        "<d:href>/dav/home/</d:href></c:calendar-home-set></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"))});
    fake.answers.append({http("207 Multi-Status", "", multistatus(
        "<d:response><d:href>/dav/home/</d:href><d:propstat><d:prop><d:resourcetype><d:collection/></d:resourcetype></d:prop>"
        "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"))});
    CalDavClient client;
    // Discovery starts from "/" and asks /.well-known/caldav first.
    auto found = await<CalDavDiscovery>([&](auto done) { client.discover(fake.url(QStringLiteral("/")), done); });
    QCOMPARE(int(found.status.kind), kind);
    // Three requests when the redirect stays on this machine; one when it points to plain http
    // elsewhere, since that redirect is never followed.
    QCOMPARE(fake.requests.size(), requests);
    QVERIFY(fake.requests.first().startsWith("PROPFIND /.well-known/caldav HTTP/1.1"));
    if (kind == CalDavStatus::Ok) {
        QVERIFY(fake.requests.at(1).startsWith("PROPFIND /dav/ HTTP/1.1"));
        QCOMPARE(found.home, fake.url(QStringLiteral("/dav/home/")));
        // The home listing holds only the home collection itself, so no task lists are reported.
        QVERIFY(found.taskLists.isEmpty());
    }
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestCalDavClient)
#include "tst_caldavclient.moc"
