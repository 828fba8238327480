/*
 * Speaks CalDAV through a Qt network manager, with redirects switched off. Every request goes
 * through send, which refuses any address but https or http to this machine, adds the
 * Authorization, Depth and extra headers, and aborts answers over the size cap. finish then turns
 * the reply into an Answer whose CalDavStatus sorts transport, time-out, certificate, truncation
 * and HTTP outcomes. Discovery chains PROPFINDs: the well-known address or the given path, then
 * the principal when no home set came back, then a Depth 1 listing of the home's task calendars.
 * Sync pages and multiget batches chain through their callbacks, carrying one shared result object
 * that each step adds to.
 */
#include "core/CalDavClient.h"

#include "core/CalDavXml.h"

#include <QDateTime>
#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

const QByteArray kXml = QByteArrayLiteral("application/xml; charset=utf-8");
const QByteArray kCalendar = QByteArrayLiteral("text/calendar; charset=utf-8");
// Dynamic property set on a reply that the size check aborts, so finish can tell that abort from a
// time-out.
const QByteArray kTooLargeProperty = QByteArrayLiteral("caldavTooLarge");
// Redirects followed in discovery, and sync-collection pages read, before giving up.
constexpr int kMaxRedirects = 5;
// Limits how many pages syncPage reads before it stops with what it has.
constexpr int kMaxSyncPages = 1000;

// Prefix of every status message: the method and the URL without user info, so credentials in a
// URL never reach a message.
QString where(const QByteArray &method, const QUrl &url)
{
    return QString::fromLatin1(method) + QLatin1Char(' ') + url.toString(QUrl::RemoveUserInfo);
}

// Builds any CalDavStatus, success included: finish uses it for Ok answers too.
CalDavStatus failure(CalDavStatus::Kind kind, const QString &message, int httpStatus = 0)
{
    CalDavStatus s;
    s.kind = kind;
    s.httpStatus = httpStatus;
    s.message = message;
    return s;
}

// Retry-After is either a number of seconds or an HTTP date.
int retryAfterSeconds(const QByteArray &value)
{
    // Returns -1 when there is no usable value. For example "120" gives 120, "-5" gives -1, and a
    // date already past gives 0.
    const QByteArray v = value.trimmed();
    if (v.isEmpty())
        return -1;
    bool number = false;
    const int seconds = v.toInt(&number);
    if (number)
        return seconds < 0 ? -1 : seconds;
    const QDateTime at = QDateTime::fromString(QString::fromLatin1(v), Qt::RFC2822Date);
    if (!at.isValid())
        return -1;
    return int(qMax<qint64>(0, QDateTime::currentDateTimeUtc().secsTo(at)));
}

// The path with one trailing slash, for telling a collection from its members.
QString collectionPath(const QUrl &url)
{
    // Uses the decoded path, so "/cal/tasks" and "/cal/tasks/" both become "/cal/tasks/" and
    // sameCollection counts them as one collection.
    QString path = url.path(QUrl::FullyDecoded);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

bool sameCollection(const QUrl &a, const QUrl &b)
{
    return collectionPath(a) == collectionPath(b);
}

// Server hrefs are often bare paths; they are resolved against the URL of the answer that carried
// them, which is the URL after any redirect.
QUrl resolveHref(const QUrl &base, const QString &href)
{
    return base.resolved(QUrl::fromEncoded(href.toUtf8()));
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

CalDavClient::CalDavClient(QObject *parent) : QObject(parent)
{
    // With manual redirects a 3xx reaches finish as an answer, and only propfindFollowing acts on
    // it, after its own scheme check.
    m_net.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

CalDavClient::~CalDavClient() = default;

// An empty user clears the header, so no Authorization is sent at all. Otherwise this is Basic,
// the base64 of "user:password".
void CalDavClient::setCredentials(const QString &user, const QString &password)
{
    m_authorization.clear();
    if (!user.isEmpty())
        m_authorization = "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
}

void CalDavClient::setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
void CalDavClient::setMaxResponseBytes(qint64 bytes) { m_maxBytes = bytes; }
// At least 1, so each fetchBatch step consumes items and the chain ends.
void CalDavClient::setMultigetBatch(int items) { m_batch = qMax(1, items); }
void CalDavClient::closeIdleConnections() { m_net.clearConnectionCache(); }

bool CalDavClient::isLoopback(const QUrl &url)
{
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

void CalDavClient::send(const QByteArray &method, const QUrl &url, const QByteArray &body,
                        const QByteArray &contentType, const char *depth,
                        const QList<QPair<QByteArray, QByteArray>> &headers, AnswerFn done)
{
    const QString scheme = url.scheme().toLower();
    const bool allowed = url.isValid() && !url.host().isEmpty()
                         && (scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopback(url)));
    if (!allowed) {
        Answer refused;
        refused.url = url;
        refused.status = failure(CalDavStatus::InsecureAddress,
                                 where(method, url) + QStringLiteral(": refused, only https:// or http:// to this machine"));
        // The refusal is delivered from the event loop, so done never runs before send returns,
        // the same order as for a real answer.
        QTimer::singleShot(0, this, [done, refused] { done(refused); });
        return;
    }

    QNetworkRequest request(url);
    // Qt aborts the transfer when no data moves for this many milliseconds.
    request.setTransferTimeout(m_timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!contentType.isEmpty())
        request.setRawHeader("Content-Type", contentType);
    if (depth)
        request.setRawHeader("Depth", depth);
    if (!m_authorization.isEmpty())
        request.setRawHeader("Authorization", m_authorization);
    for (const auto &h : headers)
        request.setRawHeader(h.first, h.second);

    // Counts requests that went out; refused ones are not counted.
    ++m_requests;
    QNetworkReply *reply = m_net.sendCustomRequest(request, method, body);
    const qint64 limit = m_maxBytes;
    // Aborts when the announced Content-Length or the bytes buffered so far exceed the limit.
    // Without a Content-Length the header reads as 0, so only the buffered count decides. The
    // property is set before abort so finish reports TooLarge.
    auto checkSize = [reply, limit] {
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced > limit || reply->bytesAvailable() > limit) {
            reply->setProperty(kTooLargeProperty, true);
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, checkSize);
    connect(reply, &QNetworkReply::readyRead, this, checkSize);
    connect(reply, &QNetworkReply::finished, this, [this, reply, method, done] { finish(reply, method, done); });
}

void CalDavClient::finish(QNetworkReply *reply, const QByteArray &method, AnswerFn done)
{
    // The reply is freed only after control returns to the event loop, so reading it below is
    // valid.
    reply->deleteLater();
    Answer a;
    a.url = reply->url();
    const int http = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const QString at = where(method, a.url);
    a.status.httpStatus = http;

    if (reply->property(kTooLargeProperty).toBool()) {
        a.status = failure(CalDavStatus::TooLarge,
                           at + QStringLiteral(": answer larger than %1 bytes, dropped").arg(m_maxBytes), http);
        done(a);
        return;
    }
    // Qt numbers its connection-level errors below ContentAccessDenied and its protocol errors
    // from ProtocolUnknownError up to InternalServerError. HTTP errors such as 404 fall outside
    // both ranges and are judged by the status code further down.
    const bool transport = (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
                           || (error >= QNetworkReply::ProtocolUnknownError && error < QNetworkReply::InternalServerError);
    // Must come before the transport check, because cancellation and time-out also fall in its
    // range.
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
        // Nothing here aborts a reply but the size check above, so a
        // cancelled one is the transfer time-out's.
        a.status = failure(CalDavStatus::Timeout, at + QStringLiteral(": no answer within %1 ms").arg(m_timeoutMs), http);
        done(a);
        return;
    }
    // The handshake error is in the transport range too, so it is tested first to get its own
    // kind.
    if (error == QNetworkReply::SslHandshakeFailedError) {
        a.status = failure(CalDavStatus::Certificate, at + QStringLiteral(": ") + reply->errorString(), http);
        done(a);
        return;
    }
    if (transport) {
        // With the status line read, a dropped connection cut the answer short.
        a.status = http > 0 ? failure(CalDavStatus::BadResponse, at + QStringLiteral(": answer cut short: ") + reply->errorString(), http)
                            : failure(CalDavStatus::Offline, at + QStringLiteral(": ") + reply->errorString());
        done(a);
        return;
    }
    if (http == 0) {
        a.status = failure(CalDavStatus::BadResponse, at + QStringLiteral(": no HTTP status: ") + reply->errorString());
        done(a);
        return;
    }

    // Read only after the error cases; checkSize has already capped its size.
    a.body = reply->readAll();
    // Qt does not always report a connection dropped before the announced
    // length; without a content coding the length is the body's own.
    const QByteArray coding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    // For example, a Content-Length of 1000 with 600 bytes read gives "cut short at 600 of 1000
    // bytes", and the partial body is dropped. Under a content coding the header counts encoded
    // bytes, so the comparison is skipped.
    if ((coding.isEmpty() || coding == "identity") && announced.isValid() && a.body.size() < announced.toLongLong()) {
        a.status = failure(CalDavStatus::BadResponse,
                           at + QStringLiteral(": answer cut short at %1 of %2 bytes").arg(a.body.size()).arg(announced.toLongLong()), http);
        a.body.clear();
        done(a);
        return;
    }
    // The raw header keeps its quotes and any "W/" prefix of a weak tag.
    a.etag = reply->rawHeader("ETag");
    if (reply->hasRawHeader("Location"))
        a.location = a.url.resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    const QString text = at + QStringLiteral(": %1 %2").arg(http).arg(reason);
    using K = CalDavStatus;
    // 3xx counts as Ok: with redirects left to the caller, propfindFollowing needs such an answer
    // to carry its location.
    if (http >= 200 && http < 400)
        a.status = failure(K::Ok, text, http);
    else if (http == 401)
        a.status = failure(K::Unauthorized, text, http);
    else if (http == 403)
        a.status = failure(K::Forbidden, text, http);
    else if (http == 404 || http == 410)
        a.status = failure(K::NotFound, text, http);
    else if (http == 412)
        a.status = failure(K::PreconditionFailed, text, http);
    else if (http == 429 || http >= 500) {
        a.status = failure(K::ServerError, text, http);
        a.status.retryAfterSeconds = retryAfterSeconds(reply->rawHeader("Retry-After"));
    } else
        a.status = failure(K::Rejected, text, http);
    done(a);
}

// Depth 0 PROPFIND that resends to the Location of each redirect while hopsLeft is above 0.
// Started with 5, it follows five hops, and a sixth redirect ends with BadResponse.
void CalDavClient::propfindFollowing(const QUrl &url, const QByteArray &body, int hopsLeft, AnswerFn done)
{
    send("PROPFIND", url, body, kXml, "0", {}, [this, url, body, hopsLeft, done](const Answer &a) {
        if (!a.status.ok() || !isRedirect(a.status.httpStatus)) {
            done(a);
            return;
        }
        const QUrl next = a.location;
        // An https address never leads to a non-https one, not even to the http-to-this-machine
        // that send would allow.
        const bool downgrade = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
                               && next.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0;
        // A redirect without a Location header leaves an empty, invalid URL and stops here.
        if (hopsLeft <= 0 || !next.isValid() || downgrade) {
            Answer stop = a;
            stop.status = failure(CalDavStatus::BadResponse,
                                  a.status.message + QStringLiteral(": redirect not followed to ") + next.toString(QUrl::RemoveUserInfo),
                                  a.status.httpStatus);
            done(stop);
            return;
        }
        // send() refuses a plain http:// target that is not this machine.
        propfindFollowing(next, body, hopsLeft - 1, done);
    });
}

namespace {

// Built on first use and shared by every discovery step.
const QByteArray &homeQuery()
{
    static const QByteArray body =
        CalDavXml::propfind({CalDavXml::Prop::CurrentUserPrincipal, CalDavXml::Prop::CalendarHomeSet});
    return body;
}

}  // namespace

void CalDavClient::discover(const QUrl &server, std::function<void(const CalDavDiscovery &)> done)
{
    const QString path = server.path();
    // A path other than "/" is where the search starts; a bare host tries the well-known address
    // first.
    if (!path.isEmpty() && path != QLatin1String("/")) {
        discoverHome(server, done);
        return;
    }
    QUrl wellKnown = server;
    wellKnown.setPath(QStringLiteral("/.well-known/caldav"));
    propfindFollowing(wellKnown, homeQuery(), kMaxRedirects, [this, server, done](const Answer &a) {
        using K = CalDavStatus;
        const K::Kind k = a.status.kind;
        // These failures would not change on a second address, so discovery ends. Any other
        // outcome, such as a 404 or a non-207 answer, falls back to the address given.
        if (k == K::Offline || k == K::Timeout || k == K::Unauthorized || k == K::Certificate || k == K::InsecureAddress) {
            CalDavDiscovery failed;
            failed.status = a.status;
            done(failed);
            return;
        }
        if (k == K::Ok && a.status.httpStatus == 207)
            homeFromAnswer(a, done);
        else  // servers without the well-known address answer on the one given
            discoverHome(server, done);
    });
}

void CalDavClient::discoverHome(const QUrl &start, std::function<void(const CalDavDiscovery &)> done)
{
    propfindFollowing(start, homeQuery(), kMaxRedirects, [this, done](const Answer &a) { homeFromAnswer(a, done); });
}

// Three cases. With a home set, its collections are listed. With neither principal nor home, the
// answered URL serves as the home. With a principal only, the principal is asked for its home set
// and serves as the home itself when it names none.
void CalDavClient::homeFromAnswer(const Answer &a, std::function<void(const CalDavDiscovery &)> done)
{
    const QByteArray &body = homeQuery();
    CalDavDiscovery found;
    CalDavXml::Multistatus ms;
    QString reason;
    if (!a.status.ok() || a.status.httpStatus != 207) {
        // An Ok that is not 207, such as a plain web page's 200, becomes BadResponse.
        found.status = a.status.ok() ? failure(CalDavStatus::BadResponse, a.status.message + QStringLiteral(": not a CalDAV server"), a.status.httpStatus)
                                     : a.status;
        done(found);
        return;
    }
    if (!CalDavXml::parseMultistatus(a.body, &ms, &reason)) {
        found.status = failure(CalDavStatus::BadResponse, a.status.message + QStringLiteral(": ") + reason, a.status.httpStatus);
        done(found);
        return;
    }
    QString principal, home;
    // Takes the first non-empty value of each across all responses.
    for (const auto &r : ms.responses) {
        if (principal.isEmpty()) principal = r.currentUserPrincipal;
        if (home.isEmpty()) home = r.calendarHomeSet;
    }
    if (!home.isEmpty()) {
        found.principal = principal.isEmpty() ? QUrl() : resolveHref(a.url, principal);
        found.home = resolveHref(a.url, home);
        discoverLists(found, done);
        return;
    }
    if (principal.isEmpty()) {
        // No principal named: the address given is taken as the home.
        found.home = a.url;
        discoverLists(found, done);
        return;
    }
    found.principal = resolveHref(a.url, principal);
    propfindFollowing(found.principal, body, kMaxRedirects, [this, found, done](const Answer &p) mutable {
        CalDavXml::Multistatus pms;
        QString why;
        if (!p.status.ok() || p.status.httpStatus != 207 || !CalDavXml::parseMultistatus(p.body, &pms, &why)) {
            found.status = p.status.ok() ? failure(CalDavStatus::BadResponse, p.status.message + QStringLiteral(": ") + why, p.status.httpStatus)
                                         : p.status;
            done(found);
            return;
        }
        QString home;
        for (const auto &r : pms.responses)
            if (home.isEmpty()) home = r.calendarHomeSet;
        found.home = home.isEmpty() ? found.principal : resolveHref(p.url, home);
        discoverLists(found, done);
    });
}

void CalDavClient::discoverLists(CalDavDiscovery found, std::function<void(const CalDavDiscovery &)> done)
{
    using P = CalDavXml::Prop;
    // Depth 1 PROPFIND on the home: its answer lists the home itself and each child collection.
    const QByteArray body = CalDavXml::propfind({P::ResourceType, P::DisplayName, P::ComponentSet, P::SyncToken, P::CTag});
    send("PROPFIND", found.home, body, kXml, "1", {}, [found, done](const Answer &a) mutable {
        CalDavXml::Multistatus ms;
        QString reason;
        if (!a.status.ok() || a.status.httpStatus != 207 || !CalDavXml::parseMultistatus(a.body, &ms, &reason)) {
            found.status = a.status.ok() ? failure(CalDavStatus::BadResponse, a.status.message + QStringLiteral(": ") + reason, a.status.httpStatus)
                                         : a.status;
            done(found);
            return;
        }
        for (const auto &r : ms.responses) {
            const QUrl url = resolveHref(a.url, r.href);
            // Keeps only calendars, and skips the home's own entry.
            if (!r.isCalendar || sameCollection(url, found.home))
                continue;
            // A calendar that names no component set is kept; one that names a set without VTODO
            // is dropped.
            if (r.hasComponentSet && !r.components.contains(QLatin1String("VTODO")))
                continue;
            found.taskLists.append({url, r.displayName, r.components, r.syncToken, r.ctag});
        }
        found.status = a.status;
        done(found);
    });
}

void CalDavClient::createTaskList(const QUrl &home, const QString &slug, const QString &displayName,
                                  std::function<void(const CalDavWrite &)> done)
{
    QUrl base = home;
    if (!base.path().endsWith(QLatin1Char('/')))
        base.setPath(base.path() + QLatin1Char('/'));
    // The slug is percent-encoded into one path segment, and the trailing slash marks a
    // collection. For example, home /cal/user with slug "my list" gives /cal/user/my%20list/.
    const QUrl url = base.resolved(QUrl::fromEncoded(QUrl::toPercentEncoding(slug) + '/'));
    // The MKCALENDAR answer body is not read; only its status and the URL built here are returned.
    send("MKCALENDAR", url, CalDavXml::mkcalendar(displayName), kXml, nullptr, {}, [url, done](const Answer &a) {
        CalDavWrite w;
        w.status = a.status;
        w.url = url;
        done(w);
    });
}

void CalDavClient::collectionState(const QUrl &collection, std::function<void(const CalDavCollectionState &)> done)
{
    const QByteArray body = CalDavXml::propfind({CalDavXml::Prop::SyncToken, CalDavXml::Prop::CTag});
    // Depth 0, so the first response is the collection's own.
    send("PROPFIND", collection, body, kXml, "0", {}, [done](const Answer &a) {
        CalDavCollectionState state;
        state.status = a.status;
        CalDavXml::Multistatus ms;
        QString reason;
        if (a.status.ok()) {
            // A 207 with no response at all is a BadResponse too.
            if (a.status.httpStatus != 207 || !CalDavXml::parseMultistatus(a.body, &ms, &reason) || ms.responses.isEmpty()) {
                state.status = failure(CalDavStatus::BadResponse, a.status.message + QStringLiteral(": ") + reason, a.status.httpStatus);
            } else {
                state.syncToken = ms.responses.first().syncToken;
                state.ctag = ms.responses.first().ctag;
            }
        }
        done(state);
    });
}

void CalDavClient::changesSince(const QUrl &collection, const QString &syncToken,
                                std::function<void(const CalDavChanges &)> done)
{
    // An empty token asks for everything; tokenGiven lets syncPage read a 500 as a refused token
    // only when one was sent.
    syncPage(collection, syncToken, !syncToken.isEmpty(), kMaxSyncPages, std::make_shared<CalDavChanges>(), done);
}

void CalDavClient::syncPage(const QUrl &collection, const QString &token, bool tokenGiven, int pagesLeft,
                            std::shared_ptr<CalDavChanges> sofar, std::function<void(const CalDavChanges &)> done)
{
    // One REPORT per page. sofar collects across pages, and a 507 on the collection's own entry
    // means more remain under the new token.
    send("REPORT", collection, CalDavXml::syncCollection(token), kXml, "0", {},
         [this, collection, token, tokenGiven, pagesLeft, sofar, done](const Answer &a) {
        if (!a.status.ok()) {
            sofar->status = a.status;
            const QStringList conditions = CalDavXml::errorConditions(a.body);
            // Servers refuse an unknown token with 403 or 409 and the
            // valid-sync-token condition; some just fail with 500. Either
            // way the caller's answer is the same: list everything.
            const bool refused = conditions.contains(QLatin1String("valid-sync-token"))
                                 || conditions.contains(QLatin1String("supported-report"))
                                 || (tokenGiven && a.status.httpStatus == 500);
            if (refused)
                sofar->status.kind = CalDavStatus::RefusedSyncToken;
            done(*sofar);
            return;
        }
        CalDavXml::Multistatus ms;
        QString reason;
        if (a.status.httpStatus != 207 || !CalDavXml::parseMultistatus(a.body, &ms, &reason)) {
            sofar->status = failure(CalDavStatus::BadResponse, a.status.message + QStringLiteral(": ") + reason, a.status.httpStatus);
            done(*sofar);
            return;
        }
        bool truncated = false;
        for (const auto &r : ms.responses) {
            const QUrl url = resolveHref(a.url, r.href);
            // The collection's own entry carries only the truncation mark, never an item.
            if (sameCollection(url, collection)) {
                truncated = truncated || r.status == 507;
                continue;
            }
            if (r.isCollection)
                continue;
            // A later page overrides what an earlier one said about an item.
            sofar->deleted.removeAll(url);
            sofar->changed.removeIf([&](const CalDavItemRef &c) { return c.url == url; });
            // For example, an item changed on one page and deleted on a later one ends in deleted
            // only.
            if (r.status == 404 || r.status == 410)
                sofar->deleted.append(url);
            else
                sofar->changed.append({url, r.etag});
        }
        sofar->syncToken = ms.syncToken;
        sofar->status = a.status;
        // Continues only while the token moves, so a server that repeats its token cannot loop,
        // and never past kMaxSyncPages pages.
        if (truncated && pagesLeft > 1 && !ms.syncToken.isEmpty() && ms.syncToken != token) {
            syncPage(collection, ms.syncToken, true, pagesLeft - 1, sofar, done);
            return;
        }
        // Paging that cannot continue is a BadResponse, though sofar keeps what the pages so far
        // gave.
        if (truncated)
            sofar->status = failure(CalDavStatus::BadResponse, a.status.message + QStringLiteral(": paging did not end"), a.status.httpStatus);
        done(*sofar);
    });
}

void CalDavClient::listEtags(const QUrl &collection, std::function<void(const CalDavListing &)> done)
{
    const QByteArray body = CalDavXml::propfind({CalDavXml::Prop::ResourceType, CalDavXml::Prop::GetEtag});
    // Depth 1 PROPFIND; the items exclude subcollections and the collection's own entry.
    send("PROPFIND", collection, body, kXml, "1", {}, [collection, done](const Answer &a) {
        CalDavListing listing;
        listing.status = a.status;
        CalDavXml::Multistatus ms;
        QString reason;
        if (a.status.ok()) {
            if (a.status.httpStatus != 207 || !CalDavXml::parseMultistatus(a.body, &ms, &reason)) {
                listing.status = failure(CalDavStatus::BadResponse, a.status.message + QStringLiteral(": ") + reason, a.status.httpStatus);
            } else {
                for (const auto &r : ms.responses) {
                    const QUrl url = resolveHref(a.url, r.href);
                    if (!r.isCollection && !sameCollection(url, collection))
                        listing.items.append({url, r.etag});
                }
            }
        }
        done(listing);
    });
}

void CalDavClient::fetch(const QUrl &collection, const QList<QUrl> &items, std::function<void(const CalDavItems &)> done)
{
    // Starts the chain of batches; each batch asks for at most m_batch items.
    fetchBatch(collection, items, std::make_shared<CalDavItems>(), done);
}

void CalDavClient::fetchBatch(const QUrl &collection, QList<QUrl> rest, std::shared_ptr<CalDavItems> sofar,
                              std::function<void(const CalDavItems &)> done)
{
    if (rest.isEmpty()) {
        // Both an empty list and the end of the chain answer from the event loop, so done never
        // runs inside the call.
        QTimer::singleShot(0, this, [sofar, done] { done(*sofar); });
        return;
    }
    const QList<QUrl> batch = rest.mid(0, m_batch);
    rest = rest.mid(batch.size());
    QStringList hrefs;
    for (const QUrl &u : batch)
        hrefs.append(u.path(QUrl::FullyEncoded));
    send("REPORT", collection, CalDavXml::multiget(hrefs), kXml, "1", {},
         [this, collection, rest, batch, sofar, done](const Answer &a) {
        CalDavXml::Multistatus ms;
        QString reason;
        sofar->status = a.status;
        // The status is set again for each batch, so the last batch's status is the one returned.
        if (a.status.ok() && (a.status.httpStatus != 207 || !CalDavXml::parseMultistatus(a.body, &ms, &reason)))
            sofar->status = failure(CalDavStatus::BadResponse, a.status.message + QStringLiteral(": ") + reason, a.status.httpStatus);
        if (!sofar->status.ok()) {
            done(*sofar);
            return;
        }
        // Only an item the server says is gone is missing: one it leaves
        // out of its answer may be there still, and taking it for deleted
        // would delete it here.
        QList<QUrl> unanswered = batch;
        for (const auto &r : ms.responses) {
            const QUrl url = resolveHref(a.url, r.href);
            // A gone item counts as missing only when it was asked for, and only once.
            if (r.status == 404 || r.status == 410) {
                if (unanswered.removeAll(url))
                    sofar->missing.append(url);
                continue;
            }
            // A response without calendar data, or with a status other than none (0) or 200, is
            // skipped and stays unanswered.
            if (r.calendarData.isEmpty() || (r.status != 0 && r.status != 200))
                continue;
            unanswered.removeAll(url);
            sofar->items.append({url, r.etag, r.calendarData});
        }
        // One asked-for item neither returned nor reported gone fails the whole fetch, before
        // later batches are sent.
        if (!unanswered.isEmpty()) {
            sofar->status = failure(CalDavStatus::BadResponse,
                                    a.status.message + QStringLiteral(": no answer for %1 of the items asked for").arg(unanswered.size()),
                                    a.status.httpStatus);
            done(*sofar);
            return;
        }
        fetchBatch(collection, rest, sofar, done);
    });
}

void CalDavClient::put(const QUrl &item, const QByteArray &icalendar, const QString &etag,
                       std::function<void(const CalDavWrite &)> done)
{
    // Without an etag, If-None-Match "*" lets the PUT only create. With one, If-Match lets it only
    // replace that version. A mismatch comes back as 412, PreconditionFailed.
    const QPair<QByteArray, QByteArray> condition = etag.isEmpty()
        ? qMakePair(QByteArrayLiteral("If-None-Match"), QByteArrayLiteral("*"))
        : qMakePair(QByteArrayLiteral("If-Match"), etag.toUtf8());
    send("PUT", item, icalendar, kCalendar, nullptr, {condition}, [item, done](const Answer &a) {
        CalDavWrite w;
        w.status = a.status;
        w.url = item;
        // A weak ETag cannot be matched for the next write: leave it to a fetch.
        if (a.status.ok() && !a.etag.startsWith("W/"))
            w.etag = QString::fromUtf8(a.etag);
        done(w);
    });
}

void CalDavClient::remove(const QUrl &item, const QString &etag, std::function<void(const CalDavStatus &)> done)
{
    QList<QPair<QByteArray, QByteArray>> headers;
    // Without an etag the DELETE carries no condition.
    if (!etag.isEmpty())
        headers.append({QByteArrayLiteral("If-Match"), etag.toUtf8()});
    send("DELETE", item, {}, {}, nullptr, headers, [done](const Answer &a) { done(a.status); });
}
