#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Reading and writing the WebDAV/CalDAV XML bodies the CalDAV client
// exchanges. Only what the client asks for is read; any other element is
// skipped. Texts are kept as the server wrote them (hrefs not decoded,
// ETags with their quotes).
namespace CalDavXml {

// One <response> of a multistatus body, with the properties of its
// successful propstats only (a property the server reports as missing
// stays empty).
struct DavResponse {
    QString href;
    int status = 0;  // the response's own <status> (e.g. 404 for a deletion), 0 when absent
    QString etag;
    QString displayName;
    bool isCollection = false;
    bool isCalendar = false;
    bool hasComponentSet = false;  // supported-calendar-component-set was given
    QStringList components;        // its comp names, e.g. VTODO
    QString currentUserPrincipal;
    QString calendarHomeSet;
    QString syncToken;
    QString ctag;
    QByteArray calendarData;
};

struct Multistatus {
    QList<DavResponse> responses;
    QString syncToken;  // the body-level token of a sync-collection report
};

// Reads a 207 body. False (with a reason) when it is not well-formed XML or
// not a DAV:multistatus.
bool parseMultistatus(const QByteArray &body, Multistatus *out, QString *reason);

// The names of the preconditions in a DAV:error body (e.g. "valid-sync-token");
// empty when the body is not one.
QStringList errorConditions(const QByteArray &body);

// Request bodies.
enum class Prop {
    CurrentUserPrincipal,
    CalendarHomeSet,
    ResourceType,
    DisplayName,
    ComponentSet,
    GetEtag,
    SyncToken,
    CTag,
};
QByteArray propfind(const QList<Prop> &props);
QByteArray mkcalendar(const QString &displayName);
QByteArray syncCollection(const QString &token);
QByteArray multiget(const QStringList &hrefs);

}  // namespace CalDavXml
