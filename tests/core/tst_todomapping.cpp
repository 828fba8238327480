// A task as a VTODO both ways: what each VTODO form reads as (time zones,
// dates against times, relative and absolute alarms, done in its several
// spellings), what a row writes, and that a write changes only the fields the
// list shows and keeps the rest of what another program wrote.
#include "platform/DateTexts.h"
#include "tasks/RowTexts.h"
#include "tasks/TodoMapping.h"
#include <QTest>
#include <QTimeZone>
#include <ctime>

namespace {
// Builds a whole calendar around one VTODO whose UID is always u1 and whose DTSTAMP is fixed. The
// extra text, such as a VTIMEZONE, goes after the calendar's header lines and before the VTODO,
// which is where a calendar program puts zone definitions.
QByteArray calendar(const QByteArray &todoLines, const QByteArray &extra = {})
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//EN\r\n" + extra
        + "BEGIN:VTODO\r\nUID:u1\r\nDTSTAMP:20261201T000000Z\r\n" + todoLines + "END:VTODO\r\nEND:VCALENDAR\r\n";
    // The fixed parts already end in CR LF but callers write bare LF. The first replace turns
    // "A\r\nB\n" into "A\r\r\nB\r\n", and the second turns the doubled "\r\r\n" back into "\r\n".
    // The result is "A\r\nB\r\n", so every line ends in exactly one CR LF.
    return text.replace("\n", "\r\n").replace("\r\r\n", "\r\n");
}

// America/New_York as a calendar program writes it.
const QByteArray NewYorkZone = "BEGIN:VTIMEZONE\nTZID:America/New_York\n"
                               "BEGIN:DAYLIGHT\nTZOFFSETFROM:-0500\nTZOFFSETTO:-0400\nTZNAME:EDT\n"
                               "DTSTART:19700308T020000\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\nEND:DAYLIGHT\n"
                               "BEGIN:STANDARD\nTZOFFSETFROM:-0400\nTZOFFSETTO:-0500\nTZNAME:EST\n"
                               "DTSTART:19701101T020000\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\nEND:STANDARD\n"
                               "END:VTIMEZONE\n";

// Undoes iCalendar line folding, where a CR LF followed by a space or tab continues the line. For
// example, "SUMMARY:ab\r\n c" becomes "SUMMARY:abc", so long written lines can be searched as one.
QByteArray unfolded(QByteArray text) { return text.replace("\r\n ", "").replace("\r\n\t", ""); }

// SubItems hold the due text, the alarm date and the alarm time, in that order. The bell is chosen
// as the editor chooses it: no alarm date gives NoAlarm, a ticked row gives BellGrey, and an open
// one gives BellYellow. The round trip in write() compares whole rows, so a different bell here
// would fail there.
TaskRow row(const QByteArray &caption, bool done, const QByteArray &due, const QByteArray &alarmDate,
            const QByteArray &alarmTime)
{
    TaskRow r;
    r.Caption = caption;
    r.Checked = done;
    r.SubItems = {due, alarmDate, alarmTime};
    r.ImageIndex = alarmDate.isEmpty() ? TaskRow::NoAlarm : done ? TaskRow::BellGrey : TaskRow::BellYellow;
    return r;
}

// A fixed moment handed to Write. Because of it, DTSTAMP and COMPLETED come out as
// 20261217T183005Z and can be matched exactly.
const QDateTime Now(QDate(2026, 12, 17), QTime(18, 30, 5), QTimeZone::utc());
}

class TestTodoMapping : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Every expected date and time is local to this zone: UTC+1 in winter and UTC+2 in summer.
        // tzset() makes the C library pick up the new TZ. For example, 08:00Z on 20 December reads
        // as 09:00:00.
        qputenv("TZ", "Europe/Bratislava");
        tzset();
        DateTexts::Formats f;
        // With these formats, 24 December reads as "24.12.2026" and times have seconds, as the
        // expected texts are written.
        f.dateFormat = "%d.%m.%Y";
        f.timeFormat = "%H:%M:%S";
        DateTexts::setFormats(f);
    }

    void read_data()
    {
        QTest::addColumn<QByteArray>("ics");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("alarm");   // date and time texts, blank between

        // The escaped comma in the property value reads back as a plain comma.
        QTest::newRow("no due date, no alarm, Slovak letters")
            << calendar("SUMMARY:Kúpiť mlieko\\, ďatle a čučoriedky\n") << QStringLiteral("Kúpiť mlieko, ďatle a čučoriedky")
            << false << "" << "";
        // Both \n and \N in a property value become a CR LF pair in the row text.
        QTest::newRow("line breaks become CR LF")
            << calendar("SUMMARY:prvý\\ndruhý\\Ntretí\n") << QStringLiteral("prvý\r\ndruhý\r\ntretí") << false << "" << "";
        QTest::newRow("no SUMMARY: empty text") << calendar("STATUS:NEEDS-ACTION\n") << "" << false << "" << "";
        QTest::newRow("STATUS:COMPLETED") << calendar("SUMMARY:a\nSTATUS:COMPLETED\n") << "a" << true << "" << "";
        QTest::newRow("COMPLETED alone") << calendar("SUMMARY:a\nCOMPLETED:20261201T100000Z\n") << "a" << true << "" << "";
        QTest::newRow("PERCENT-COMPLETE:100") << calendar("SUMMARY:a\nPERCENT-COMPLETE:100\n") << "a" << true << "" << "";
        QTest::newRow("CANCELLED counts as done") << calendar("SUMMARY:a\nSTATUS:CANCELLED\n") << "a" << true << "" << "";
        QTest::newRow("half done is open")
            << calendar("SUMMARY:a\nSTATUS:IN-PROCESS\nPERCENT-COMPLETE:50\n") << "a" << false << "" << "";
        QTest::newRow("DUE date") << calendar("SUMMARY:a\nDUE;VALUE=DATE:20261224\n") << "a" << false << "24.12.2026" << "";
        // A floating time has no zone, so its day is taken as written and not shifted.
        QTest::newRow("DUE floating: that day")
            << calendar("SUMMARY:a\nDUE:20261223T233000\n") << "a" << false << "23.12.2026" << "";
        // 23:30Z is 00:30 the next day in Bratislava, so the task is shown as due on the 24th.
        QTest::newRow("DUE UTC late: the next day here")
            << calendar("SUMMARY:a\nDUE:20261223T233000Z\n") << "a" << false << "24.12.2026" << "";
        // 23:30 at -0500 is 04:30Z on the 24th, which is 05:30 in Bratislava.
        QTest::newRow("DUE 23:30 New York with its VTIMEZONE: the next day here")
            << calendar("SUMMARY:a\nDUE;TZID=America/New_York:20261223T233000\n", NewYorkZone) << "a" << false
            << "24.12.2026" << "";
        // Without the VTIMEZONE block the TZID name alone still gives the same result as the case
        // above.
        QTest::newRow("DUE 23:30 New York, zone not in the file")
            << calendar("SUMMARY:a\nDUE;TZID=America/New_York:20261223T233000\n") << "a" << false << "24.12.2026" << "";
        // 17:00 at the summer offset -0400 is 21:00Z, which is 23:00 in Bratislava, still the 1st
        // of July.
        QTest::newRow("DUE 17:00 New York in summer: the same day")
            << calendar("SUMMARY:a\nDUE;TZID=America/New_York:20260701T170000\n", NewYorkZone) << "a" << false
            << "01.07.2026" << "";
        QTest::newRow("absolute trigger in UTC")
            << calendar("SUMMARY:a\nBEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:a\nTRIGGER;VALUE=DATE-TIME:20261220T080000Z\n"
                        "END:VALARM\n")
            << "a" << false << "" << "20.12.2026 09:00:00";
        // A DATE-only DUE counts from local midnight. 24.12 00:00 minus 15 minutes gives 23.12
        // 23:45.
        QTest::newRow("relative trigger from a DATE-only DUE: local midnight")
            << calendar("SUMMARY:a\nDUE;VALUE=DATE:20261224\nBEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:a\n"
                        "TRIGGER:-PT15M\nEND:VALARM\n")
            << "a" << false << "24.12.2026" << "23.12.2026 23:45:00";
        // DUE 12:00Z is 13:00 local, and one hour earlier is 12:00. Counting from DTSTART would
        // give a time on the 20th instead.
        QTest::newRow("RELATED=END counts from DUE, not DTSTART")
            << calendar("SUMMARY:a\nDTSTART:20261220T100000Z\nDUE:20261224T120000Z\nBEGIN:VALARM\nACTION:DISPLAY\n"
                        "DESCRIPTION:a\nTRIGGER;RELATED=END:-PT1H\nEND:VALARM\n")
            << "a" << false << "24.12.2026" << "24.12.2026 12:00:00";
        // DTSTART 10:00Z is 11:00 local, and 30 minutes later is 11:30.
        QTest::newRow("RELATED=START counts from DTSTART")
            << calendar("SUMMARY:a\nDTSTART:20261220T100000Z\nDUE:20261224T120000Z\nBEGIN:VALARM\nACTION:DISPLAY\n"
                        "DESCRIPTION:a\nTRIGGER;RELATED=START:PT30M\nEND:VALARM\n")
            << "a" << false << "24.12.2026" << "20.12.2026 11:30:00";
        // Clocks go back on 25.10.2026. Noon that day is 11:00Z, and subtracting 24 hours exactly
        // would give 24.10 13:00 local. A calendar day back keeps 12:00.
        QTest::newRow("a day before, across the clock change: calendar days")
            << calendar("SUMMARY:a\nDUE:20261025T120000\nBEGIN:VALARM\nACTION:AUDIO\nTRIGGER:-P1D\nEND:VALARM\n") << "a"
            << false << "25.10.2026" << "24.10.2026 12:00:00";
        // The EMAIL alarm is passed over and the first AUDIO alarm is taken. Its 08:00Z on the 2nd
        // reads as 09:00, and the later DISPLAY alarm is ignored.
        QTest::newRow("the first DISPLAY or AUDIO alarm, after an EMAIL one")
            << calendar("SUMMARY:a\nBEGIN:VALARM\nACTION:EMAIL\nSUMMARY:x\nDESCRIPTION:x\nATTENDEE:mailto:a@b.c\n"
                        "TRIGGER;VALUE=DATE-TIME:20261201T080000Z\nEND:VALARM\n"
                        "BEGIN:VALARM\nACTION:AUDIO\nTRIGGER;VALUE=DATE-TIME:20261202T080000Z\nEND:VALARM\n"
                        "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:a\nTRIGGER;VALUE=DATE-TIME:20261203T080000Z\nEND:VALARM\n")
            << "a" << false << "" << "02.12.2026 09:00:00";
        // With no DUE or DTSTART a relative trigger has no moment, so the row shows no alarm. The
        // VALARM is still kept, as the counts in read() check.
        QTest::newRow("relative trigger with nothing to count from: not shown")
            << calendar("SUMMARY:a\nBEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:a\nTRIGGER:-PT15M\nEND:VALARM\n") << "a"
            << false << "" << "";
        // A ticked task keeps its alarm texts, and read() expects the grey bell for it.
        QTest::newRow("done with an alarm")
            << calendar("SUMMARY:a\nSTATUS:COMPLETED\nBEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:a\n"
                        "TRIGGER;VALUE=DATE-TIME:20261220T080000Z\nEND:VALARM\n")
            << "a" << true << "" << "20.12.2026 09:00:00";
    }
    void read()
    {
        QFETCH(QByteArray, ics);
        QFETCH(QString, caption);
        QFETCH(bool, done);
        QFETCH(QString, due);
        QFETCH(QString, alarm);
        TodoMapping::ReadTodo out;
        // Refusal::None is the only result that means the task was taken in.
        QCOMPARE(TodoMapping::Read(ics, out), TodoMapping::Refusal::None);
        QCOMPARE(out.uid, QByteArray("u1"));
        QCOMPARE(RowTexts::Text(out.row), caption);
        QCOMPARE(out.row.Checked, done);
        QCOMPARE(RowTexts::DueText(out.row), due);
        // The alarm date and time are joined with a blank and then trimmed. A row without an alarm
        // therefore compares as "" and not as " ".
        QCOMPARE((RowTexts::AlarmDateText(out.row) + QLatin1Char(' ') + RowTexts::AlarmTimeText(out.row)).trimmed(), alarm);
        // The bell as the editor sets it, grey once ticked.
        QCOMPARE(out.row.ImageIndex,
                 alarm.isEmpty() ? int(TaskRow::NoAlarm) : done ? int(TaskRow::BellGrey) : int(TaskRow::BellYellow));
        // What was read is kept whole, unknown parts and unresolved alarms too.
        QVERIFY(unfolded(out.keptTodo).contains("BEGIN:VTODO"));
        // Equal counts of VALARM and VTIMEZONE blocks show that alarms which were not shown, and
        // zone definitions, survive in keptTodo.
        QCOMPARE(out.keptTodo.count("BEGIN:VALARM"), ics.count("BEGIN:VALARM"));
        QCOMPARE(out.keptTodo.count("BEGIN:VTIMEZONE"), ics.count("BEGIN:VTIMEZONE"));
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("ics");
        QTest::addColumn<TodoMapping::Refusal>("refusal");
        // Repeating tasks are refused, whether marked by an RRULE or by a RECURRENCE-ID.
        QTest::newRow("RRULE") << calendar("SUMMARY:a\nDUE:20261224T100000Z\nRRULE:FREQ=WEEKLY\n")
                               << TodoMapping::Refusal::Repeating;
        QTest::newRow("RECURRENCE-ID") << calendar("SUMMARY:a\nRECURRENCE-ID:20261224T100000Z\n")
                                       << TodoMapping::Refusal::Repeating;
        // 65534 'x' plus the two UTF-8 bytes of á make 65536 bytes, one over the limit of 65535.
        QTest::newRow("text over 65535 bytes")
            << calendar("SUMMARY:" + QByteArray(65534, 'x') + "\xc3\xa1\n") << TodoMapping::Refusal::TooLong;
        // A calendar holding only a VEVENT, text that is not iCalendar at all, and empty input are
        // all reported as NotATodo.
        QTest::newRow("a VEVENT") << QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:e\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
                                  << TodoMapping::Refusal::NotATodo;
        QTest::newRow("not iCalendar") << QByteArray("hello\n") << TodoMapping::Refusal::NotATodo;
        QTest::newRow("empty") << QByteArray() << TodoMapping::Refusal::NotATodo;
    }
    void refused()
    {
        QFETCH(QByteArray, ics);
        QFETCH(TodoMapping::Refusal, refusal);
        TodoMapping::ReadTodo out;
        QCOMPARE(TodoMapping::Read(ics, out), refusal);
    }

    // 65533 'x' plus á is exactly 65535 bytes, the most that reads. The row's caption keeps all of
    // them.
    void textAtTheLimitReads()
    {
        TodoMapping::ReadTodo out;
        QCOMPARE(TodoMapping::Read(calendar("SUMMARY:" + QByteArray(65533, 'x') + "\xc3\xa1\n"), out),
                 TodoMapping::Refusal::None);
        QCOMPARE(out.row.Caption.size(), 65535);
    }

    void write_data()
    {
        QTest::addColumn<TaskRow>("row");
        QTest::addColumn<QByteArrayList>("lines");
        QTest::addColumn<QByteArrayList>("absent");
        // An open row writes STATUS:NEEDS-ACTION, takes the UID passed to Write and takes DTSTAMP
        // from Now. The comma is escaped on the way out.
        QTest::newRow("open, no due date, no alarm")
            << row("Kúpiť mlieko, chlieb", false, "", "", "")
            << QByteArrayList{"SUMMARY:Kúpiť mlieko\\, chlieb", "STATUS:NEEDS-ACTION", "UID:the-uid",
                              "DTSTAMP:20261217T183005Z"}
            << QByteArrayList{"DUE", "COMPLETED", "PERCENT-COMPLETE", "VALARM"};
        // The CR LF pair in the row text is written as the escape \n.
        QTest::newRow("line breaks") << row("a\r\nb", false, "", "", "") << QByteArrayList{"SUMMARY:a\\nb"}
                                     << QByteArrayList{};
        // Ticking writes three properties, and COMPLETED takes its moment from Now.
        QTest::newRow("done")
            << row("a", true, "", "", "")
            << QByteArrayList{"STATUS:COMPLETED", "COMPLETED:20261217T183005Z", "PERCENT-COMPLETE:100"}
            << QByteArrayList{"NEEDS-ACTION"};
        // A due date is written as a DATE value. "DUE:" being absent shows that no date-time form
        // is written.
        QTest::newRow("due date") << row("a", false, "24.12.2026", "", "")
                                  << QByteArrayList{"DUE;VALUE=DATE:20261224"} << QByteArrayList{"DUE:"};
        // 09:00 local in December is written as 08:00Z.
        QTest::newRow("alarm in UTC")
            << row("a", false, "", "20.12.2026", "09:00:00")
            << QByteArrayList{"BEGIN:VALARM", "ACTION:DISPLAY", "DESCRIPTION:a", "TRIGGER;VALUE=DATE-TIME:20261220T080000Z"}
            << QByteArrayList{};
        // Texts that read as no date have no iCalendar form and come back as they were.
        QTest::newRow("due text that does not read")
            << row("a", false, "32.13.2026", "", "") << QByteArrayList{"X-TIDEMARKPOST-DUE-TEXT:32.13.2026"}
            << QByteArrayList{"\nDUE"};
        // Alarm texts that read as no moment are kept together in one X- line, with a tab between
        // the date and the time, and no VALARM is made for them.
        QTest::newRow("alarm texts that do not read")
            << row("a", false, "", "zajtra", "ráno") << QByteArrayList{"X-TIDEMARKPOST-ALARM-TEXT:zajtra\tráno"}
            << QByteArrayList{"VALARM"};
        // In summer the offset is +2, so 09:00 local is 07:00Z.
        QTest::newRow("summer alarm") << row("a", false, "", "01.07.2026", "09:00:00")
                                      << QByteArrayList{"TRIGGER;VALUE=DATE-TIME:20260701T070000Z"} << QByteArrayList{};
    }
    void write()
    {
        QFETCH(TaskRow, row);
        QFETCH(QByteArrayList, lines);
        QFETCH(QByteArrayList, absent);
        const TodoMapping::WrittenTodo written = TodoMapping::Write(row, "the-uid", {}, Now);
        const QByteArray todo = unfolded(written.todo);
        for (const QByteArray &line : lines)
            QVERIFY2(todo.contains("\r\n" + line + "\r\n"), todo.constData());
        for (const QByteArray &part : absent)
            QVERIFY2(!todo.contains(part), todo.constData());
        QVERIFY(todo.startsWith("BEGIN:VTODO\r\n"));
        // The bare VTODO is what gets checked. keptTodo is a whole calendar that starts with the
        // program's own head and PRODID.
        QVERIFY(written.keptTodo.startsWith(TodoMapping::CalendarHead()));
        QVERIFY(written.keptTodo.contains("PRODID:-//Tidemarkpost//"));

        // Read back, the same row byte for byte.
        TodoMapping::ReadTodo back;
        QCOMPARE(TodoMapping::Read(written.keptTodo, back), TodoMapping::Refusal::None);
        QCOMPARE(back.uid, QByteArray("the-uid"));
        // The whole row must read back equal, bell included. That holds only because row() sets
        // the bell the way Read does.
        QCOMPARE(back.row, row);
    }

    // What the list does not show survives each kind of change, and what a
    // change does not touch stays as the other program wrote it.
    void writeKeepsTheRest_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QByteArrayList>("lines");
        QTest::addColumn<QByteArrayList>("absent");
        // The source writes "CATEGORIES:Práca,Doma" as one line, but the expected lines are two
        // CATEGORIES lines, one per value. These kept lines belong to parts the list never shows.
        const QByteArrayList kept = {"DESCRIPTION:Podrobnosti", "CATEGORIES:Práca", "CATEGORIES:Doma", "PRIORITY:1",
                                     "X-OTHER-PROGRAM;X-P=1:hodnota", "ACTION:EMAIL"};
        // An unchanged row leaves the other program's DUE, SUMMARY, STATUS, PERCENT-COMPLETE and
        // relative trigger as written. No absolute trigger is added.
        QTest::newRow("nothing") << "" << kept + QByteArrayList{"DUE;TZID=America/New_York:20261223T233000",
                                                                 "SUMMARY:Pôvodný", "STATUS:IN-PROCESS",
                                                                 "PERCENT-COMPLETE:40", "TRIGGER;RELATED=END:-PT30M"}
                                 << QByteArrayList{"TRIGGER;VALUE=DATE-TIME"};
        QTest::newRow("text") << "text" << kept + QByteArrayList{"SUMMARY:Nový", "DUE;TZID=America/New_York:20261223T233000",
                                                                  "STATUS:IN-PROCESS", "TRIGGER;RELATED=END:-PT30M"}
                              << QByteArrayList{"Pôvodný"};
        // Ticking replaces the status and percentage and leaves the summary alone.
        QTest::newRow("ticked") << "tick" << kept + QByteArrayList{"STATUS:COMPLETED", "COMPLETED:20261217T183005Z",
                                                                    "PERCENT-COMPLETE:100", "SUMMARY:Pôvodný"}
                                << QByteArrayList{"IN-PROCESS", "PERCENT-COMPLETE:40"};
        // The alarm counted from the old due date keeps its moment.
        QTest::newRow("due date") << "due" << kept + QByteArrayList{"DUE;VALUE=DATE:20261230",
                                                                    "TRIGGER;VALUE=DATE-TIME:20261224T040000Z"}
                                  << QByteArrayList{"DUE;TZID", "RELATED=END"};
        // Setting an alarm here replaces the relative trigger of the DISPLAY alarm with an
        // absolute one, 09:00 local on the 20th being 08:00Z.
        QTest::newRow("alarm") << "alarm" << kept + QByteArrayList{"TRIGGER;VALUE=DATE-TIME:20261220T080000Z"}
                               << QByteArrayList{"RELATED=END"};
        // Clearing removes only the DISPLAY alarm. ACTION:EMAIL stays in kept, so the EMAIL alarm
        // survives.
        QTest::newRow("alarm cleared") << "noalarm" << kept << QByteArrayList{"ACTION:DISPLAY", "RELATED=END"};
    }
    void writeKeepsTheRest()
    {
        QFETCH(QString, change);
        QFETCH(QByteArrayList, lines);
        QFETCH(QByteArrayList, absent);
        // A task as another program might write it, with parts the list does not show, a zoned
        // DUE, a relative DISPLAY alarm and an EMAIL alarm.
        const QByteArray other = calendar(
            "SUMMARY:Pôvodný\nDESCRIPTION:Podrobnosti\nCATEGORIES:Práca,Doma\nPRIORITY:1\nX-OTHER-PROGRAM;X-P=1:hodnota\n"
            "STATUS:IN-PROCESS\nPERCENT-COMPLETE:40\nDUE;TZID=America/New_York:20261223T233000\n"
            "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:x\nTRIGGER;RELATED=END:-PT30M\nEND:VALARM\n"
            "BEGIN:VALARM\nACTION:EMAIL\nSUMMARY:x\nDESCRIPTION:x\nATTENDEE:mailto:a@b.c\nTRIGGER:-PT1H\nEND:VALARM\n",
            NewYorkZone);
        TodoMapping::ReadTodo read;
        QCOMPARE(TodoMapping::Read(other, read), TodoMapping::Refusal::None);
        // 04:00Z is 05:00 in Bratislava in December. This is the relative alarm resolved against
        // the New York DUE.
        QCOMPARE(RowTexts::AlarmTimeText(read.row), QStringLiteral("05:00:00"));
        // Only one part of the row read back is changed, so every other line should come out as it
        // went in.
        TaskRow r = read.row;
        if (change == QLatin1String("text"))
            r.Caption = "Nový";
        else if (change == QLatin1String("tick"))
            r.Checked = true, r.ImageIndex = TaskRow::BellGrey;
        else if (change == QLatin1String("due"))
            RowTexts::SetDueText(r, QStringLiteral("30.12.2026"));
        else if (change == QLatin1String("alarm"))
            RowTexts::SetAlarm(r, QDate(2026, 12, 20), QTime(9, 0));
        else if (change == QLatin1String("noalarm"))
            RowTexts::ClearAlarm(r);
        const TodoMapping::WrittenTodo written = TodoMapping::Write(r, "u1", read.keptTodo, Now);
        const QByteArray todo = unfolded(written.todo);
        for (const QByteArray &line : lines)
            QVERIFY2(todo.contains("\r\n" + line + "\r\n"), todo.constData());
        for (const QByteArray &part : absent)
            QVERIFY2(!todo.contains(part), todo.constData());
        // The VTIMEZONE in use is reported once, with its TZID first in the pair.
        QCOMPARE(written.zones.size(), 1);
        QCOMPARE(written.zones.at(0).first, QByteArray("America/New_York"));
        TodoMapping::ReadTodo back;
        QCOMPARE(TodoMapping::Read(written.keptTodo, back), TodoMapping::Refusal::None);
        QCOMPARE(back.row, r);
    }

    // An alarm this program cannot place was never shown: writing the task
    // leaves it for the program that can.
    void unresolvedAlarmIsKept()
    {
        const QByteArray other =
            calendar("SUMMARY:a\nBEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:a\nTRIGGER:-PT15M\nEND:VALARM\n");
        TodoMapping::ReadTodo read;
        QCOMPARE(TodoMapping::Read(other, read), TodoMapping::Refusal::None);
        // The relative trigger has neither DUE nor DTSTART to count from, so the row has no alarm.
        QVERIFY(!RowTexts::HasAlarm(read.row));
        // Writing the row unchanged still carries the unresolved trigger over.
        QVERIFY(unfolded(TodoMapping::Write(read.row, "u1", read.keptTodo, Now).todo).contains("\r\nTRIGGER:-PT15M\r\n"));

        // One set here goes first, so that it is the one read back.
        TaskRow r = read.row;
        RowTexts::SetAlarm(r, QDate(2026, 12, 20), QTime(9, 0));
        // The bell is set as the editor would set it, so the read-back row can be compared with r.
        r.ImageIndex = TaskRow::BellYellow;
        const TodoMapping::WrittenTodo written = TodoMapping::Write(r, "u1", read.keptTodo, Now);
        const QByteArray todo = unfolded(written.todo);
        QVERIFY(todo.contains("TRIGGER:-PT15M"));
        // Reading takes the first DISPLAY or AUDIO alarm. The absolute alarm set here must
        // therefore come before the kept one to be the one read back.
        QVERIFY(todo.indexOf("TRIGGER;VALUE=DATE-TIME") < todo.indexOf("TRIGGER:-PT15M"));
        TodoMapping::ReadTodo back;
        QCOMPARE(TodoMapping::Read(written.keptTodo, back), TodoMapping::Refusal::None);
        QCOMPARE(back.row, r);
    }
};

// Runs the slots with a QCoreApplication, with no GUI needed.
QTEST_GUILESS_MAIN(TestTodoMapping)
#include "tst_todomapping.moc"
