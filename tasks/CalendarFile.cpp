#include "tasks/CalendarFile.h"
#include "tasks/TodoMapping.h"
#include <libical/ical.h>

namespace CalendarFile {
namespace {
// Deeper than any calendar program nests (VCALENDAR, VTODO, VALARM, ...);
// more is no calendar.
constexpr int MaxDepth = 32;

bool startsWithNoCase(QByteArrayView line, QByteArrayView word)
{
    // Compares without regard to case, over the word's length only; a line shorter than the word
    // never matches.
    return line.size() >= word.size() && qstrnicmp(line.data(), word.data(), word.size()) == 0;
}

QByteArray zoneId(QByteArrayView text)
{
    // Copied into a null-terminated buffer for the parser; text it cannot parse gives an empty id,
    // and Cut then drops that zone.
    icalcomponent *zone = icalparser_parse_string(text.toByteArray().constData());
    if (!zone)
        return {};
    icalproperty *p = icalcomponent_get_first_property(zone, ICAL_TZID_PROPERTY);
    const char *id = p ? icalproperty_get_tzid(p) : nullptr;
    // The id is copied into name before the component is freed.
    QByteArray name(id ? id : "");
    icalcomponent_free(zone);
    return name;
}
}

std::optional<QString> Cut(QByteArrayView bytes, Parts &parts)
{
    qsizetype pos = 0;
    // Those three leading bytes are skipped so that the first line can match "BEGIN:".
    if (bytes.startsWith(QByteArrayView("\xef\xbb\xbf")))
        pos = 3;
    QList<QByteArray> open;   // the names of the components we are in, outermost first
    qsizetype componentStart = 0;
    bool sawCalendar = false;
    qint64 lineNumber = 0;
    qsizetype logicalLine = 0;    // the unfolded length of the line so far
    qsizetype longestLine = 0;    // in the component being read
    const qsizetype size = bytes.size();
    while (pos < size) {
        const qsizetype lineStart = pos;
        qsizetype eol = lineStart;
        while (eol < size && bytes[eol] != '\n')
            ++eol;
        pos = eol < size ? eol + 1 : eol;
        ++lineNumber;
        QByteArrayView line = bytes.sliced(lineStart, eol - lineStart);
        if (line.endsWith('\r'))
            line.chop(1);
        // A continuation line adds its length minus the leading blank, e.g. a 70-byte line
        // followed by " abc" counts as 73.
        if (!line.isEmpty() && (line[0] == ' ' || line[0] == '\t'))
            logicalLine += line.size() - 1;
        else
            logicalLine = line.size();
        longestLine = qMax(longestLine, logicalLine);
        // Blank and continuation lines only add to the length; structure comes from lines starting
        // with BEGIN: or END:.
        if (line.isEmpty() || line[0] == ' ' || line[0] == '\t')
            continue;
        const bool begin = startsWithNoCase(line, "BEGIN:");
        const bool end = !begin && startsWithNoCase(line, "END:");
        if (!begin && !end) {
            // A property line with nothing open is an error: before any BEGIN the file does not
            // start as a calendar, and after the calendar closed it lies outside it.
            if (open.isEmpty())
                return sawCalendar ? QStringLiteral("line %1 is outside the calendar").arg(lineNumber)
                                   : QStringLiteral("it does not begin with BEGIN:VCALENDAR");
            continue;
        }
        // The name, with the rest of a folded line.
        QByteArray name = line.sliced(begin ? 6 : 4).toByteArray();
        // A folded BEGIN or END line: each continuation is added without its blank, e.g. "END:VTO"
        // then " DO" gives "VTODO", and lineNumber still counts every line.
        while (pos < size && (bytes[pos] == ' ' || bytes[pos] == '\t')) {
            qsizetype next = pos;
            while (next < size && bytes[next] != '\n')
                ++next;
            QByteArrayView more = bytes.sliced(pos + 1, next - pos - 1);
            if (more.endsWith('\r'))
                more.chop(1);
            name += more;
            pos = next < size ? next + 1 : next;
            ++lineNumber;
        }
        // Trimmed and uppercased, so "begin:vtodo " matches VTODO.
        name = name.trimmed().toUpper();
        if (begin) {
            if (open.isEmpty() && name != "VCALENDAR")
                return QStringLiteral("it does not begin with BEGIN:VCALENDAR");
            if (open.size() >= MaxDepth)
                return QStringLiteral("its components are nested too deep at line %1").arg(lineNumber);
            // Only the calendar is open, so this BEGIN starts a top-level component: its start and
            // its longest line restart here.
            if (open.size() == 1) {
                componentStart = lineStart;
                longestLine = 0;
            }
            open.append(name);
            sawCalendar = true;
            continue;
        }
        // An END must close the innermost open component.
        if (open.isEmpty() || open.constLast() != name)
            return QStringLiteral("line %1 ends %2, which is not open").arg(lineNumber).arg(QString::fromUtf8(name.left(64)));
        open.removeLast();
        // Only the END that leaves just the calendar open is sorted; nested ENDs and the
        // calendar's own END pass on.
        if (open.size() != 1)
            continue;
        // From the component's BEGIN line through the newline of its END, including any folded END
        // lines.
        const QByteArrayView component = bytes.sliced(componentStart, pos - componentStart);
        // A component with a line over MaxLineBytes is dropped whole; only to-dos are counted as
        // dropped.
        if (longestLine > MaxLineBytes) {
            if (name == "VTODO")
                ++parts.overlong;
        } else if (name == "VTODO") {
            parts.todos.append(component);
        } else if (name == "VTIMEZONE") {
            const QByteArray id = zoneId(component);
            // Zones without an id are dropped, and for a repeated id the first one is kept.
            if (!id.isEmpty() && !parts.zones.contains(id))
                parts.zones.insert(id, component.toByteArray());
        } else {
            ++parts.others;
        }
    }
    // Empty text, or text with only blank lines, has no calendar.
    if (!sawCalendar)
        return QStringLiteral("it does not begin with BEGIN:VCALENDAR");
    // Text that ends with a component still open names the innermost one.
    if (!open.isEmpty())
        return QStringLiteral("it ends inside %1").arg(QString::fromUtf8(open.constLast().left(64)));
    return std::nullopt;
}

QByteArray TodoCalendar(const Parts &parts, QByteArrayView todo)
{
    QByteArray text = TodoMapping::CalendarHead();
    for (auto zone = parts.zones.cbegin(); zone != parts.zones.cend(); ++zone)
        if (QByteArrayView(todo).contains(QByteArrayView(zone.key())))
            text += zone.value();
    text += todo;
    // Ends the to-do's last line so that the calendar's end starts on a line of its own.
    if (!text.endsWith('\n'))
        text += "\r\n";
    text += TodoMapping::CalendarEnd;
    return text;
}

}
