#pragma once
// An .ics file read one component at a time. libical parses a file as one
// tree many times its size, so the file is first cut at its components'
// BEGIN and END lines; the VTIMEZONEs are collected before any VTODO is read,
// and each VTODO is then parsed by libical on its own with the zones it names.
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace CalendarFile {

struct Parts {
    QList<QByteArrayView> todos;            // each VTODO, BEGIN to END line, into the file's bytes
    QHash<QByteArray, QByteArray> zones;    // TZID -> VTIMEZONE text
    int others = 0;                         // VEVENTs, VJOURNALs and other components
    int overlong = 0;                       // VTODOs left unread for a line longer than MaxLineBytes
};

// libical takes time that grows with the square of a line's length, and no
// task text comes near this even escaped: a VTODO with a longer (unfolded)
// line is left unread, as is a VTIMEZONE.
inline constexpr qsizetype MaxLineBytes = 256 * 1024;

// Cuts `bytes` (which must outlive `parts`) into its components. Gives the
// reason, in English, when the bytes are not an iCalendar file.
std::optional<QString> Cut(QByteArrayView bytes, Parts &parts);

// One VTODO of `parts` as a VCALENDAR text that reads alone: the zones it
// names and the VTODO.
QByteArray TodoCalendar(const Parts &parts, QByteArrayView todo);

}
