/*
 * Maps a task row to an iCalendar VTODO (a single to-do inside a calendar, handled with libical)
 * and back. Read parses a calendar, takes its first VTODO, refuses repeating or over-long ones,
 * turns the shown fields into a row, and keeps the VTODO with the calendar's time zones as
 * keptTodo. Write parses that kept text again, or starts a fresh VTODO, and changes only the parts
 * whose row value differs from what the VTODO reads as, so properties it cannot show survive.
 * Texts that do not read as dates travel in two private X-properties.
 */
#include "tasks/TodoMapping.h"
#include "BuildSettings.h"
#include "platform/DateTexts.h"
#include "platform/TextCodec.h"
#include "tasks/RowTexts.h"
#include "tasks/TaskText.h"
#include <QTimeZone>
#include <libical/ical.h>
#include <memory>
#include <optional>

namespace TodoMapping {
namespace {

// Lets Component free a parsed or new component, with all it contains, when it goes out of scope.
struct ComponentFree {
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

// The _r call gives a string the caller owns, so it is freed here once copied; a null result gives
// empty bytes.
QByteArray text(icalcomponent *c)
{
    char *s = icalcomponent_as_ical_string_r(c);
    QByteArray bytes(s ? s : "");
    free(s);
    return bytes;
}

icalproperty *first(icalcomponent *c, icalproperty_kind kind) { return icalcomponent_get_first_property(c, kind); }

// Takes the first match again after each removal rather than walking on, since removing and
// freeing the current property ends a walk through them.
void removeAll(icalcomponent *c, icalproperty_kind kind)
{
    while (icalproperty *p = first(c, kind)) {
        icalcomponent_remove_property(c, p);
        icalproperty_free(p);
    }
}

// A due date or alarm whose texts do not read as dates has no iCalendar form;
// its texts travel in a property of our own so that they come back as they were.
constexpr char DueTextProperty[] = "X-TIDEMARKPOST-DUE-TEXT";
constexpr char AlarmTextProperty[] = "X-TIDEMARKPOST-ALARM-TEXT";

// Property names are matched case-insensitively.
icalproperty *xProperty(icalcomponent *c, const char *name)
{
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_X_PROPERTY))
        if (const char *n = icalproperty_get_x_name(p); n && qstricmp(n, name) == 0)
            return p;
    return nullptr;
}

QString xText(icalcomponent *c, const char *name)
{
    icalproperty *p = xProperty(c, name);
    const char *value = p ? icalproperty_get_x(p) : nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

// An empty text removes the property, so a row whose texts read as dates leaves no trace of an
// earlier unreadable one.
void setXText(icalcomponent *c, const char *name, const QString &text)
{
    icalproperty *p = xProperty(c, name);
    if (text.isEmpty()) {
        if (p) {
            icalcomponent_remove_property(c, p);
            icalproperty_free(p);
        }
        return;
    }
    if (!p) {
        // Made with an empty name, then named, since the constructor takes only the value.
        p = icalproperty_new_x("");
        icalproperty_set_x_name(p, name);
        icalcomponent_add_property(c, p);
    }
    icalproperty_set_x(p, text.toUtf8().constData());
}

// --- Reading the shown fields -------------------------------------------------

QString summary(icalcomponent *todo)
{
    icalproperty *p = first(todo, ICAL_SUMMARY_PROPERTY);
    const char *s = p ? icalproperty_get_summary(p) : nullptr;
    return s ? QString::fromUtf8(s) : QString();
}

// Done means a COMPLETED or CANCELLED status, a COMPLETED time, or a percent complete of at least
// 100.
bool isDone(icalcomponent *todo)
{
    if (icalproperty *p = first(todo, ICAL_STATUS_PROPERTY)) {
        const icalproperty_status status = icalproperty_get_status(p);
        if (status == ICAL_STATUS_COMPLETED || status == ICAL_STATUS_CANCELLED)
            return true;
    }
    if (first(todo, ICAL_COMPLETED_PROPERTY))
        return true;
    icalproperty *percent = first(todo, ICAL_PERCENTCOMPLETE_PROPERTY);
    return percent && icalproperty_get_percentcomplete(percent) >= 100;
}

// A DUE or DTSTART as a local moment: a date is its local midnight, a
// floating time is the local wall time, a UTC or zoned time its moment here.
std::optional<QDateTime> localMoment(icalcomponent *todo, icalproperty *p, icaltimetype t)
{
    if (!p || icaltime_is_null_time(t) || !icaltime_is_valid_time(t))
        return std::nullopt;
    const QDate day(t.year, t.month, t.day);
    if (!day.isValid())
        return std::nullopt;
    if (icaltime_is_date(t))
        return DateTexts::LocalMoment(day, QTime(0, 0));
    // A leap second (60) is clamped to 59, which QTime accepts.
    const QTime clock(t.hour, t.minute, qBound(0, t.second, 59));
    if (icaltime_is_utc(t))
        return QDateTime(day, clock, QTimeZone::utc()).toLocalTime();
    if (t.zone)
        return QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(t, t.zone)).toLocalTime();
    // A TZID libical knows neither from the calendar nor built in: the
    // system's zone of that name, else it reads as floating.
    if (icalparameter *tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER)) {
        const QTimeZone zone(QByteArray(icalparameter_get_tzid(tzid)));
        if (zone.isValid())
            return QDateTime(day, clock, zone).toLocalTime();
    }
    Q_UNUSED(todo);
    return DateTexts::LocalMoment(day, clock);
}

std::optional<QDateTime> due(icalcomponent *todo)
{
    icalproperty *p = first(todo, ICAL_DUE_PROPERTY);
    return p ? localMoment(todo, p, icalcomponent_get_due(todo)) : std::nullopt;
}

std::optional<QDate> dueDay(icalcomponent *todo)
{
    icalproperty *p = first(todo, ICAL_DUE_PROPERTY);
    if (!p)
        return std::nullopt;
    const icaltimetype t = icalcomponent_get_due(todo);
    // A date or a floating time is that day wherever one is.
    if (!icaltime_is_null_time(t) && icaltime_is_valid_time(t) && !icaltime_is_utc(t) && !t.zone
        && (icaltime_is_date(t) || !icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER))) {
        const QDate day(t.year, t.month, t.day);
        return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
    }
    // A UTC or zoned time gives the local day: 23:30 UTC is the next day where the clock is two
    // hours ahead.
    const std::optional<QDateTime> moment = localMoment(todo, p, t);
    return moment ? std::optional<QDate>(moment->date()) : std::nullopt;
}

// An alarm that only sends mail or runs something is not shown as the row's bell.
bool isShownAlarm(icalcomponent *alarm)
{
    icalproperty *action = first(alarm, ICAL_ACTION_PROPERTY);
    if (!action)
        return false;
    const icalproperty_action a = icalproperty_get_action(action);
    return a == ICAL_ACTION_DISPLAY || a == ICAL_ACTION_AUDIO;
}

// The VALARM the list shows: the first DISPLAY or AUDIO one.
icalcomponent *shownAlarm(icalcomponent *todo)
{
    for (icalcomponent *a = icalcomponent_get_first_component(todo, ICAL_VALARM_COMPONENT); a;
         a = icalcomponent_get_next_component(todo, ICAL_VALARM_COMPONENT))
        if (isShownAlarm(a))
            return a;
    return nullptr;
}

std::optional<QDateTime> alarmMoment(icalcomponent *todo, icalcomponent *alarm)
{
    icalproperty *p = alarm ? first(alarm, ICAL_TRIGGER_PROPERTY) : nullptr;
    if (!p)
        return std::nullopt;
    const icaltriggertype trigger = icalproperty_get_trigger(p);
    if (icaltriggertype_is_bad_trigger(trigger))
        return std::nullopt;
    // An absolute trigger: a date alone does not count, and a time that is not UTC is taken as
    // local wall time.
    if (!icaltime_is_null_time(trigger.time)) {
        const icaltimetype t = trigger.time;
        if (!icaltime_is_valid_time(t) || icaltime_is_date(t))
            return std::nullopt;
        const QDate day(t.year, t.month, t.day);
        const QTime clock(t.hour, t.minute, qBound(0, t.second, 59));
        if (!day.isValid())
            return std::nullopt;
        if (icaltime_is_utc(t))
            return QDateTime(day, clock, QTimeZone::utc()).toLocalTime();
        return DateTexts::LocalMoment(day, clock);
    }
    // Relative: from DUE when RELATED=END; otherwise from DTSTART, or from
    // DUE when the task has no start (what task programs mean by it).
    icalparameter *related = icalproperty_get_first_parameter(p, ICAL_RELATED_PARAMETER);
    const bool fromEnd = related && icalparameter_get_related(related) == ICAL_RELATED_END;
    std::optional<QDateTime> base;
    if (!fromEnd) {
        icalproperty *start = first(todo, ICAL_DTSTART_PROPERTY);
        if (start)
            base = localMoment(todo, start, icalcomponent_get_dtstart(todo));
        else
            base = due(todo);
    } else {
        base = due(todo);
    }
    if (!base)
        return std::nullopt;
    // Worked example: a trigger of minus one hour thirty minutes from a base of 09:00 gives 07:30;
    // minus one day keeps the clock time across a daylight change.
    const icaldurationtype d = trigger.duration;
    const int sign = d.is_neg ? -1 : 1;
    // Days and weeks are calendar days, the rest exact time.
    const QDateTime moment = base->addDays(sign * qint64(d.days + 7 * d.weeks))
                                 .addSecs(sign * (qint64(d.hours) * 3600 + qint64(d.minutes) * 60 + d.seconds));
    if (!moment.isValid())
        return std::nullopt;
    return moment;
}

// The shown fields of a VTODO, as a row.
TaskRow rowOf(icalcomponent *todo)
{
    TaskRow row;
    // A summary's CR LF first becomes "\n", so that fromEditor turns every break into exactly one
    // CR LF.
    QString caption = summary(todo);
    caption.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    row.Caption = TextCodec::encode(TaskText::fromEditor(caption));
    row.Checked = isDone(todo);
    const std::optional<QDate> day = dueDay(todo);
    // No readable DUE: the due text kept from an earlier Write, or empty when there is none.
    RowTexts::SetDueText(row, day ? DateTexts::DateToStr(*day) : xText(todo, DueTextProperty));
    const std::optional<QDateTime> alarm = alarmMoment(todo, shownAlarm(todo));
    const QStringList alarmTexts = xText(todo, AlarmTextProperty).split(QLatin1Char('\t'));
    // The kept alarm texts are used only when no alarm resolves and they split into exactly a date
    // and a time; the bell is grey for a done task, yellow otherwise.
    if (!alarm && alarmTexts.size() == 2 && !alarmTexts.at(0).isEmpty()) {
        row.SubItems[TaskRow::AlarmDate] = TextCodec::encode(alarmTexts.at(0));
        row.SubItems[TaskRow::AlarmTime] = TextCodec::encode(alarmTexts.at(1));
        row.ImageIndex = row.Checked ? TaskRow::BellGrey : TaskRow::BellYellow;
    } else if (alarm) {
        // As the editor stores an alarm: the local date and clock time.
        RowTexts::SetAlarm(row, alarm->date(), alarm->time());
        row.ImageIndex = row.Checked ? TaskRow::BellGrey : TaskRow::BellYellow;
    } else {
        RowTexts::ClearAlarm(row);
    }
    return row;
}

// A repeating task or one instance of it: Read refuses it rather than show it as a single row.
bool repeats(icalcomponent *todo)
{
    return first(todo, ICAL_RRULE_PROPERTY) || first(todo, ICAL_RDATE_PROPERTY)
        || first(todo, ICAL_RECURRENCEID_PROPERTY);
}

// --- Writing ------------------------------------------------------------------

icaltimetype utcTime(const QDateTime &moment)
{
    // Only whole seconds are kept; the result is a UTC time.
    return icaltime_from_timet_with_zone(time_t(moment.toSecsSinceEpoch()), 0, icaltimezone_get_utc_timezone());
}

// The written alarm is always DISPLAY, with the task text as description and an absolute UTC
// trigger.
icalcomponent *newAlarm(const QString &description, const QDateTime &moment)
{
    icalcomponent *alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
    icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    icalcomponent_add_property(alarm, icalproperty_new_description(description.toUtf8().constData()));
    icaltriggertype trigger = {};
    trigger.time = utcTime(moment);
    trigger.duration = icaldurationtype_null_duration();
    icalproperty *p = icalproperty_new_trigger(trigger);
    icalproperty_add_parameter(p, icalparameter_new_value(ICAL_VALUE_DATETIME));
    icalcomponent_add_property(alarm, p);
    return alarm;
}

// Puts `alarm` first among the VALARMs, so that it is the one read back.
void putAlarmFirst(icalcomponent *todo, icalcomponent *alarm)
{
    QList<icalcomponent *> others;
    // All VALARMs are taken out, the new one added, then the others put back in the order they
    // were taken, so shownAlarm finds the new one first.
    while (icalcomponent *a = icalcomponent_get_first_component(todo, ICAL_VALARM_COMPONENT)) {
        icalcomponent_remove_component(todo, a);
        others.append(a);
    }
    icalcomponent_add_component(todo, alarm);
    for (icalcomponent *a : std::as_const(others))
        icalcomponent_add_component(todo, a);
}

// Null for empty input, a failed parse, or a root other than VCALENDAR or XROOT (what the parser
// gives for several top-level components).
Component parse(const QByteArray &calendar)
{
    if (calendar.isEmpty())
        return nullptr;
    Component c(icalparser_parse_string(calendar.constData()));
    if (c && icalcomponent_isa(c.get()) != ICAL_VCALENDAR_COMPONENT && icalcomponent_isa(c.get()) != ICAL_XROOT_COMPONENT)
        return nullptr;
    return c;
}

// Only the zone texts are used here; the names beside them are for the caller.
QByteArray wrap(const QList<QPair<QByteArray, QByteArray>> &zones, const QByteArray &todo)
{
    QByteArray kept = CalendarHead();
    for (const auto &zone : zones)
        kept += zone.second;
    kept += todo;
    kept += CalendarEnd;
    return kept;
}

}   // namespace

// Built once: an empty VCALENDAR with PRODID and VERSION, serialised, less its closing
// CalendarEnd, so wrap can put components between it and CalendarEnd.
QByteArray CalendarHead()
{
    static const QByteArray head = [] {
        Component calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
        icalcomponent_add_property(calendar.get(), icalproperty_new_prodid(BuildSettings::ProdId));
        icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
        QByteArray bytes = text(calendar.get());
        bytes.chop(qstrlen(CalendarEnd));
        return bytes;
    }();
    return head;
}

// out is written only when the result is Refusal::None; on every refusal it is left as it was.
Refusal Read(const QByteArray &calendar, ReadTodo &out)
{
    Component c = parse(calendar);
    if (!c)
        return Refusal::NotATodo;
    icalcomponent *todo = icalcomponent_get_first_component(c.get(), ICAL_VTODO_COMPONENT);
    if (!todo)
        return Refusal::NotATodo;
    if (repeats(todo))
        return Refusal::Repeating;
    TaskRow row = rowOf(todo);
    // The same limit as the data file's 16-bit text length.
    if (row.Caption.size() > TaskRow::MaxTextBytes)
        return Refusal::TooLong;
    const char *uid = icalcomponent_get_uid(todo);
    // A VTODO without UID gives empty bytes; the caller decides what that means.
    out.uid = uid ? QByteArray(uid) : QByteArray();
    out.row = std::move(row);
    QList<QPair<QByteArray, QByteArray>> zones;
    for (icalcomponent *z = icalcomponent_get_first_component(c.get(), ICAL_VTIMEZONE_COMPONENT); z;
         z = icalcomponent_get_next_component(c.get(), ICAL_VTIMEZONE_COMPONENT))
        zones.append({QByteArray(), text(z)});
    // Only the VTODO and the calendar's VTIMEZONEs are kept; any other component of the calendar
    // is dropped.
    out.keptTodo = wrap(zones, text(todo));
    return Refusal::None;
}

WrittenTodo Write(const TaskRow &row, const QByteArray &uid, const QByteArray &keptTodo, const QDateTime &now)
{
    // A missing, unparsable or VTODO-less kept text gives a fresh VTODO, stamped with `now`.
    Component kept = parse(keptTodo);
    icalcomponent *todo = kept ? icalcomponent_get_first_component(kept.get(), ICAL_VTODO_COMPONENT) : nullptr;
    Component fresh;
    if (!todo) {
        fresh.reset(icalcomponent_new(ICAL_VTODO_COMPONENT));
        todo = fresh.get();
        icalcomponent_add_property(todo, icalproperty_new_dtstamp(utcTime(now)));
    }
    // What the VTODO reads as now: each field below is rewritten only when the row differs from
    // this, so an untouched field keeps its original form.
    const TaskRow was = rowOf(todo);

    // Changed in place where it is there, so the VTODO keeps its order.
    if (icalproperty *p = first(todo, ICAL_UID_PROPERTY))
        icalproperty_set_uid(p, uid.constData());
    else
        icalcomponent_add_property(todo, icalproperty_new_uid(uid.constData()));

    // The summary gets the text with "\n" breaks; a fresh VTODO always gets one.
    const QString shownText = TaskText::toEditor(RowTexts::Text(row));
    if (icalproperty *p = first(todo, ICAL_SUMMARY_PROPERTY)) {
        // Compared as stored bytes, so a summary with the same shown text is not rewritten.
        if (row.Caption != was.Caption)
            icalproperty_set_summary(p, shownText.toUtf8().constData());
    } else {
        icalcomponent_add_property(todo, icalproperty_new_summary(shownText.toUtf8().constData()));
    }

    // Also run when STATUS is missing, so every written VTODO gets one; the old COMPLETED and
    // percent go with it.
    if (row.Checked != was.Checked || !first(todo, ICAL_STATUS_PROPERTY)) {
        removeAll(todo, ICAL_STATUS_PROPERTY);
        removeAll(todo, ICAL_COMPLETED_PROPERTY);
        removeAll(todo, ICAL_PERCENTCOMPLETE_PROPERTY);
        if (row.Checked) {
            icalcomponent_add_property(todo, icalproperty_new_status(ICAL_STATUS_COMPLETED));
            icalcomponent_add_property(todo, icalproperty_new_completed(utcTime(now)));
            icalcomponent_add_property(todo, icalproperty_new_percentcomplete(100));
        } else {
            icalcomponent_add_property(todo, icalproperty_new_status(ICAL_STATUS_NEEDSACTION));
        }
    }

    // A due text that does not read leaves DUE as it was.
    const bool hasDueText = !row.SubItems.value(TaskRow::Termin).isEmpty();
    const std::optional<QDate> day = RowTexts::DueDate(row);
    // The X-property is set only for a due text that does not read, and cleared otherwise; the
    // same for the alarm below.
    setXText(todo, DueTextProperty, hasDueText && !day ? RowTexts::DueText(row) : QString());
    const bool alarmReads = !RowTexts::HasAlarm(row) || RowTexts::ReadAlarmMoment(row);
    setXText(todo, AlarmTextProperty,
             alarmReads ? QString() : RowTexts::AlarmDateText(row) + QLatin1Char('\t') + RowTexts::AlarmTimeText(row));
    // Example: an emptied due text against a VTODO with DUE gives no day against a day, so DUE is
    // removed; an unreadable text skips this and DUE stays. A day equal to dueDay keeps a DUE with
    // a time of day as it was.
    if ((day || !hasDueText) && day != dueDay(todo)) {
        removeAll(todo, ICAL_DUE_PROPERTY);
        if (day) {
            icaltimetype t = icaltime_null_date();
            t.year = day->year();
            t.month = day->month();
            t.day = day->day();
            icalproperty *p = icalproperty_new_due(t);
            // The new DUE is a date only, with no time of day or zone.
            icalproperty_add_parameter(p, icalparameter_new_value(ICAL_VALUE_DATE));
            icalcomponent_add_property(todo, p);
        }
    }

    // The alarm the VTODO shows is replaced only when the row's differs; an
    // alarm that did not resolve (so was never shown) stays as it is.
    icalcomponent *shown = shownAlarm(todo);
    const std::optional<QDateTime> before = alarmMoment(todo, shown);
    const std::optional<QDateTime> after = RowTexts::HasAlarm(row) ? RowTexts::ReadAlarmMoment(row) : std::nullopt;
    const bool unreadable = RowTexts::HasAlarm(row) && !after;
    // An unreadable row alarm leaves every VALARM as it is, its texts going in the X-property.
    if (!unreadable && after != before) {
        // A shown alarm that did not resolve is not removed; the new one is put ahead of it, so it
        // is read first.
        if (before) {
            icalcomponent_remove_component(todo, shown);
            icalcomponent_free(shown);
        }
        if (after)
            putAlarmFirst(todo, newAlarm(shownText, *after));
    }

    WrittenTodo written;
    // The zones are taken from the kept calendar only, with each TZID name, or empty when a zone
    // has none; a fresh VTODO has no zones.
    written.todo = text(todo);
    if (kept) {
        for (icalcomponent *z = icalcomponent_get_first_component(kept.get(), ICAL_VTIMEZONE_COMPONENT); z;
             z = icalcomponent_get_next_component(kept.get(), ICAL_VTIMEZONE_COMPONENT)) {
            icalproperty *tzid = first(z, ICAL_TZID_PROPERTY);
            const char *name = tzid ? icalproperty_get_tzid(tzid) : nullptr;
            written.zones.append({QByteArray(name ? name : ""), text(z)});
        }
    }
    written.keptTodo = wrap(written.zones, written.todo);
    return written;
}

}
