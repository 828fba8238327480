#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkReply;

// The outcome of one CalDAV call, in kinds the caller can act on. The
// message is for the log: it names the method, the address and what went
// wrong, never the password or the Authorization header.
struct CalDavStatus {
    enum Kind {
        Ok,
        Offline,             // no connection (refused, unreachable, name unknown)
        Timeout,             // no progress within the time-out
        Unauthorized,        // 401
        Forbidden,           // 403
        NotFound,            // 404 (also 410)
        PreconditionFailed,  // 412: If-Match / If-None-Match did not hold
        ServerError,         // 5xx or 429; see retryAfterSeconds
        Rejected,            // any other 4xx (409, 415, ...): the request itself was refused
        BadResponse,         // invalid XML, a body cut short, an unexpected answer
        TooLarge,            // the answer passed the size limit and was dropped
        Certificate,         // the server's certificate was not trusted
        InsecureAddress,     // plain http:// to an address that is not this machine
        RefusedSyncToken,    // the server no longer knows the sync token: list everything
    };
    Kind kind = Ok;
    int httpStatus = 0;          // 0 when no answer came
    int retryAfterSeconds = -1;  // from Retry-After on 503/429, -1 when none
    QString message;

    bool ok() const { return kind == Ok; }
};

// A calendar collection found in the user's calendar home.
struct CalDavCollection {
    QUrl url;
    QString displayName;
    QStringList components;  // empty when the server allows every kind
    QString syncToken;
    QString ctag;
};

struct CalDavDiscovery {
    CalDavStatus status;
    QUrl principal;  // empty when the server names none
    QUrl home;       // where new task lists are made
    QList<CalDavCollection> taskLists;  // only those that can hold VTODO
};

struct CalDavCollectionState {
    CalDavStatus status;
    QString syncToken;  // empty when the server offers no sync-collection
    QString ctag;       // empty when the server keeps none
};

struct CalDavItemRef {
    QUrl url;
    QString etag;
};

struct CalDavChanges {
    CalDavStatus status;  // RefusedSyncToken: fall back to listEtags()
    QString syncToken;    // the token to start from next time
    QList<CalDavItemRef> changed;
    QList<QUrl> deleted;
};

struct CalDavListing {
    CalDavStatus status;
    QList<CalDavItemRef> items;
};

struct CalDavItem {
    QUrl url;
    QString etag;
    QByteArray data;  // the iCalendar text as the server gave it
};

struct CalDavItems {
    CalDavStatus status;
    QList<CalDavItem> items;
    QList<QUrl> missing;  // asked for, but no longer on the server
};

struct CalDavWrite {
    CalDavStatus status;
    QUrl url;
    QString etag;  // empty when the server gave none: fetch the item to learn it
};

// A CalDAV client for one account. Every call returns at once and reports
// its result to the callback later, from the event loop of the thread the
// client lives in; a callback is never called after the client is gone.
// Addresses are https://, or http:// to this machine only (127.0.0.0/8,
// ::1, localhost); the system's certificates decide trust.
class CalDavClient : public QObject
{
    Q_OBJECT
public:
    explicit CalDavClient(QObject *parent = nullptr);
    ~CalDavClient() override;

    // Sent as basic auth on every request when the user name is not empty.
    void setCredentials(const QString &user, const QString &password);
    // Each request fails with Timeout when no byte moves for this long.
    void setTimeout(int milliseconds);
    // An answer larger than this is dropped with TooLarge.
    void setMaxResponseBytes(qint64 bytes);
    // Items per calendar-multiget request.
    void setMultigetBatch(int items);

    // From a server address (https://host or any address on it): the
    // principal, its calendar home and the task lists in it.
    void discover(const QUrl &server, std::function<void(const CalDavDiscovery &)> done);
    // Makes a task list (a calendar for VTODO) in the home, named by the
    // last path segment "slug".
    void createTaskList(const QUrl &home, const QString &slug, const QString &displayName,
                        std::function<void(const CalDavWrite &)> done);
    void collectionState(const QUrl &collection, std::function<void(const CalDavCollectionState &)> done);
    // What changed since the token (empty: everything there is now),
    // following the server's paging to the end.
    void changesSince(const QUrl &collection, const QString &syncToken,
                      std::function<void(const CalDavChanges &)> done);
    // Every item with its ETag: the fallback when there is no usable token.
    void listEtags(const QUrl &collection, std::function<void(const CalDavListing &)> done);
    void fetch(const QUrl &collection, const QList<QUrl> &items, std::function<void(const CalDavItems &)> done);
    // Writes an item: a new one (empty etag) only when none is there yet, a
    // known one only when its ETag still matches.
    void put(const QUrl &item, const QByteArray &icalendar, const QString &etag,
             std::function<void(const CalDavWrite &)> done);
    // Deletes an item only when its ETag still matches.
    void remove(const QUrl &item, const QString &etag, std::function<void(const CalDavStatus &)> done);

    // Closes the kept connections, so an idle client leaves no threads or
    // wake-ups behind: call after each run.
    void closeIdleConnections();

    // Whether a plain http:// address may be used (it names this machine).
    static bool isLoopback(const QUrl &url);

    // HTTP requests sent so far (paging and batches each count): what a
    // sync run reports as its cost.
    qint64 requestsSent() const { return m_requests; }

private:
    struct Answer {
        CalDavStatus status;
        QByteArray body;
        QByteArray etag;
        QUrl url;       // the address that answered
        QUrl location;  // redirect target, resolved
    };
    using AnswerFn = std::function<void(const Answer &)>;
    void send(const QByteArray &method, const QUrl &url, const QByteArray &body, const QByteArray &contentType,
              const char *depth, const QList<QPair<QByteArray, QByteArray>> &headers, AnswerFn done);
    void finish(QNetworkReply *reply, const QByteArray &method, AnswerFn done);
    void propfindFollowing(const QUrl &url, const QByteArray &body, int hopsLeft, AnswerFn done);
    void discoverHome(const QUrl &start, std::function<void(const CalDavDiscovery &)> done);
    void homeFromAnswer(const Answer &a, std::function<void(const CalDavDiscovery &)> done);
    void discoverLists(CalDavDiscovery found, std::function<void(const CalDavDiscovery &)> done);
    void syncPage(const QUrl &collection, const QString &token, bool tokenGiven, int pagesLeft,
                  std::shared_ptr<CalDavChanges> sofar, std::function<void(const CalDavChanges &)> done);
    void fetchBatch(const QUrl &collection, QList<QUrl> rest, std::shared_ptr<CalDavItems> sofar,
                    std::function<void(const CalDavItems &)> done);

    QNetworkAccessManager m_net;
    QByteArray m_authorization;
    int m_timeoutMs = 30000;
    qint64 m_maxBytes = 64 * 1024 * 1024;
    int m_batch = 50;
    qint64 m_requests = 0;
};
