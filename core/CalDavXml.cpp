/*
 * Reads multistatus and DAV:error answers with QXmlStreamReader, and writes the XML request bodies
 * the client sends. Reading goes down the tree from multistatus to response, propstat and prop,
 * with one function per level. Each function consumes its current element whole, so the caller's
 * readNextStartElement loop picks up at the next sibling. Property values reach a DavResponse only
 * through propstats with a 2xx status. Every request body starts from the same root and namespace
 * setup, and writeEndDocument closes whatever elements are still open.
 */
#include "core/CalDavXml.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace CalDavXml {

namespace {

// Elements are matched by namespace URI, never by prefix, so a server may bind these namespaces to
// any prefix it likes.
const QString kDav = QStringLiteral("DAV:");
const QString kCalDav = QStringLiteral("urn:ietf:params:xml:ns:caldav");
const QString kCalServer = QStringLiteral("http://calendarserver.org/ns/");

// An element with the right local name in another namespace does not match, so a foreign "href" is
// skipped.
bool is(const QXmlStreamReader &xml, const QString &ns, const char *name)
{
    return xml.namespaceUri() == ns && xml.name() == QLatin1String(name);
}

// "HTTP/1.1 404 Not Found" -> 404.
int statusOf(const QString &line)
{
    // simplified() collapses runs of whitespace first, so "HTTP/1.1  404  Not Found" still gives
    // 404. A one-word line, or a second word that is not a number, gives 0.
    const QStringList parts = line.simplified().split(QLatin1Char(' '));
    return parts.size() >= 2 ? parts.at(1).toInt() : 0;
}

// The first DAV:href inside the current element, which is consumed whole.
QString hrefInside(QXmlStreamReader &xml)
{
    // Extra hrefs after the first are skipped, and the result is empty when there is none. The
    // loop ends at the enclosing end tag, so the property is fully consumed.
    QString href;
    while (xml.readNextStartElement()) {
        if (href.isEmpty() && is(xml, kDav, "href"))
            href = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        else
            xml.skipCurrentElement();
    }
    return href;
}

void readProp(QXmlStreamReader &xml, DavResponse *r)
{
    // Every branch reads or skips the child it met, which keeps readNextStartElement moving. If
    // the same property appears twice, the later value wins.
    while (xml.readNextStartElement()) {
        if (is(xml, kDav, "getetag")) {
            r->etag = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        } else if (is(xml, kDav, "displayname")) {
            r->displayName = xml.readElementText(QXmlStreamReader::SkipChildElements);
        } else if (is(xml, kDav, "resourcetype")) {
            while (xml.readNextStartElement()) {
                if (is(xml, kDav, "collection"))
                    r->isCollection = true;
                else if (is(xml, kCalDav, "calendar"))
                    r->isCalendar = true;
                // The flags need only the element's name, so each resourcetype child is skipped
                // whole after it is checked.
                xml.skipCurrentElement();
            }
        } else if (is(xml, kCalDav, "supported-calendar-component-set")) {
            r->hasComponentSet = true;
            while (xml.readNextStartElement()) {
                if (is(xml, kCalDav, "comp"))
                    r->components.append(xml.attributes().value(QLatin1String("name")).toString().toUpper());
                xml.skipCurrentElement();
            }
        } else if (is(xml, kDav, "current-user-principal")) {
            r->currentUserPrincipal = hrefInside(xml);
        } else if (is(xml, kCalDav, "calendar-home-set")) {
            r->calendarHomeSet = hrefInside(xml);
        } else if (is(xml, kDav, "sync-token")) {
            r->syncToken = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        } else if (is(xml, kCalServer, "getctag")) {
            r->ctag = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        } else if (is(xml, kCalDav, "calendar-data")) {
            // The reader has already decoded entities such as &amp;. The text is stored as UTF-8
            // bytes.
            r->calendarData = xml.readElementText(QXmlStreamReader::SkipChildElements).toUtf8();
        } else {
            xml.skipCurrentElement();
        }
    }
}

void readPropstat(QXmlStreamReader &xml, DavResponse *r)
{
    // The status may come before or after the prop: read into a scratch
    // record and keep it only when the status says the values are there.
    DavResponse found;
    int status = 0;
    while (xml.readNextStartElement()) {
        if (is(xml, kDav, "prop"))
            readProp(xml, &found);
        else if (is(xml, kDav, "status"))
            status = statusOf(xml.readElementText(QXmlStreamReader::SkipChildElements));
        else
            xml.skipCurrentElement();
    }
    // A propstat with a non-2xx status drops all of its values, for example 404 for properties the
    // server does not have. So does a propstat with no status at all, because status stays 0.
    if (status < 200 || status >= 300)
        return;
    // Across several good propstats, non-empty texts overwrite earlier ones and the flags are
    // OR-ed. The component list is replaced only when a component set was actually given.
    if (!found.etag.isEmpty()) r->etag = found.etag;
    if (!found.displayName.isEmpty()) r->displayName = found.displayName;
    r->isCollection = r->isCollection || found.isCollection;
    r->isCalendar = r->isCalendar || found.isCalendar;
    if (found.hasComponentSet) {
        r->hasComponentSet = true;
        r->components = found.components;
    }
    if (!found.currentUserPrincipal.isEmpty()) r->currentUserPrincipal = found.currentUserPrincipal;
    if (!found.calendarHomeSet.isEmpty()) r->calendarHomeSet = found.calendarHomeSet;
    if (!found.syncToken.isEmpty()) r->syncToken = found.syncToken;
    if (!found.ctag.isEmpty()) r->ctag = found.ctag;
    if (!found.calendarData.isEmpty()) r->calendarData = found.calendarData;
}

DavResponse readResponse(QXmlStreamReader &xml)
{
    DavResponse r;
    // r.status stays 0 unless the response has its own status element. A sync-report deletion
    // carries 404 here and has no propstat.
    while (xml.readNextStartElement()) {
        if (is(xml, kDav, "href"))
            r.href = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        else if (is(xml, kDav, "status"))
            r.status = statusOf(xml.readElementText(QXmlStreamReader::SkipChildElements));
        else if (is(xml, kDav, "propstat"))
            readPropstat(xml, &r);
        else
            xml.skipCurrentElement();
    }
    return r;
}

void startBody(QXmlStreamWriter &w, const char *root, const QString &rootNs)
{
    // The namespaces are written before the start element, so all three are declared on the root
    // element, whether or not the body uses them.
    w.writeStartDocument();
    w.writeNamespace(kDav, QStringLiteral("d"));
    w.writeNamespace(kCalDav, QStringLiteral("c"));
    w.writeNamespace(kCalServer, QStringLiteral("cs"));
    w.writeStartElement(rootNs, QLatin1String(root));
}

void writeProps(QXmlStreamWriter &w, const QList<Prop> &props)
{
    w.writeStartElement(kDav, QStringLiteral("prop"));
    // The switch has no default branch, so a Prop value added later can trigger a compiler warning
    // here.
    for (Prop p : props) {
        switch (p) {
        case Prop::CurrentUserPrincipal: w.writeEmptyElement(kDav, QStringLiteral("current-user-principal")); break;
        case Prop::CalendarHomeSet: w.writeEmptyElement(kCalDav, QStringLiteral("calendar-home-set")); break;
        case Prop::ResourceType: w.writeEmptyElement(kDav, QStringLiteral("resourcetype")); break;
        case Prop::DisplayName: w.writeEmptyElement(kDav, QStringLiteral("displayname")); break;
        case Prop::ComponentSet: w.writeEmptyElement(kCalDav, QStringLiteral("supported-calendar-component-set")); break;
        case Prop::GetEtag: w.writeEmptyElement(kDav, QStringLiteral("getetag")); break;
        case Prop::SyncToken: w.writeEmptyElement(kDav, QStringLiteral("sync-token")); break;
        case Prop::CTag: w.writeEmptyElement(kCalServer, QStringLiteral("getctag")); break;
        }
    }
    w.writeEndElement();
}

}  // namespace

bool parseMultistatus(const QByteArray &body, Multistatus *out, QString *reason)
{
    *out = {};
    QXmlStreamReader xml(body);
    // An empty body ends here with the reader's premature-end error as the reason.
    if (!xml.readNextStartElement() || !is(xml, kDav, "multistatus")) {
        *reason = xml.hasError() ? xml.errorString() : QStringLiteral("not a multistatus body");
        return false;
    }
    while (xml.readNextStartElement()) {
        if (is(xml, kDav, "response"))
            out->responses.append(readResponse(xml));
        else if (is(xml, kDav, "sync-token"))
            out->syncToken = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        else
            xml.skipCurrentElement();
    }
    // A body cut short ends without its closing tags: that is an error too.
    while (!xml.atEnd() && !xml.hasError())
        xml.readNext();
    if (xml.hasError()) {
        *reason = QStringLiteral("invalid XML at line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
        *out = {};
        return false;
    }
    return true;
}

QStringList errorConditions(const QByteArray &body)
{
    QStringList names;
    QXmlStreamReader xml(body);
    if (!xml.readNextStartElement() || !is(xml, kDav, "error"))
        return names;
    while (xml.readNextStartElement()) {
        // Only local names are kept, and the namespace is ignored.
        names.append(xml.name().toString());
        xml.skipCurrentElement();
    }
    // Malformed XML gives the same empty list as a body that is not a DAV:error.
    return xml.hasError() ? QStringList() : names;
}

QByteArray propfind(const QList<Prop> &props)
{
    QByteArray body;
    QXmlStreamWriter w(&body);
    startBody(w, "propfind", kDav);
    writeProps(w, props);
    w.writeEndDocument();
    return body;
}

QByteArray mkcalendar(const QString &displayName)
{
    QByteArray body;
    QXmlStreamWriter w(&body);
    startBody(w, "mkcalendar", kCalDav);
    // The comp element's name attribute goes onto the empty element just written. The three end
    // calls close the component set, prop and set, and writeEndDocument closes mkcalendar.
    w.writeStartElement(kDav, QStringLiteral("set"));
    w.writeStartElement(kDav, QStringLiteral("prop"));
    w.writeTextElement(kDav, QStringLiteral("displayname"), displayName);
    w.writeStartElement(kCalDav, QStringLiteral("supported-calendar-component-set"));
    w.writeEmptyElement(kCalDav, QStringLiteral("comp"));
    w.writeAttribute(QStringLiteral("name"), QStringLiteral("VTODO"));
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return body;
}

QByteArray syncCollection(const QString &token)
{
    QByteArray body;
    QXmlStreamWriter w(&body);
    startBody(w, "sync-collection", kDav);
    // An empty token still writes an empty sync-token element. That asks for every current member,
    // as for a first sync.
    w.writeTextElement(kDav, QStringLiteral("sync-token"), token);
    // Level 1 limits the report to the collection's direct members.
    w.writeTextElement(kDav, QStringLiteral("sync-level"), QStringLiteral("1"));
    writeProps(w, {Prop::GetEtag});
    w.writeEndDocument();
    return body;
}

QByteArray multiget(const QStringList &hrefs)
{
    QByteArray body;
    QXmlStreamWriter w(&body);
    startBody(w, "calendar-multiget", kCalDav);
    w.writeStartElement(kDav, QStringLiteral("prop"));
    w.writeEmptyElement(kDav, QStringLiteral("getetag"));
    w.writeEmptyElement(kCalDav, QStringLiteral("calendar-data"));
    w.writeEndElement();
    // Hrefs go out exactly as given, and the writer escapes characters such as & and <.
    for (const QString &href : hrefs)
        w.writeTextElement(kDav, QStringLiteral("href"), href);
    w.writeEndDocument();
    return body;
}

}  // namespace CalDavXml
