// The list to and from .ics files: a round trip into an empty list gives the
// same rows, an import adds new UIDs and updates known ones where they
// differ, skips what one row cannot show, refuses what is no calendar or
// would overfill the list, and changes nothing when it refuses.
#include "core/Organizer.h"
#include "platform/DateTexts.h"
#include "platform/Errors.h"
#include "tasks/RowTexts.h"
#include "tasks/TaskModel.h"
#include "testlib/TestSupport.h"
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace TestSupport;

namespace {
QList<TaskRow> rows(const Organizer &core)
{
    QList<TaskRow> out;
    for (int i = 0; i < core.Tasks().count(); ++i)
        out << core.Tasks().row(i);
    return out;
}

QByteArray calendar(const QByteArray &components)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//EN\r\n" + components + "END:VCALENDAR\r\n";
}

QByteArray todo(const QByteArray &uid, const QByteArray &lines)
{
    return "BEGIN:VTODO\r\nUID:" + uid + "\r\nDTSTAMP:20261201T000000Z\r\n" + lines + "END:VTODO\r\n";
}
}

class TestOrganizerCalendar : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ZoneForTest> m_zone;

    QString path(const QString &name) const { return m_dir.path() + u'/' + name; }
    std::unique_ptr<Organizer> core(const QString &name)
    {
        QDir().mkpath(path(name));
        return std::make_unique<Organizer>(path(name) + u'/');
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_zone = std::make_unique<ZoneForTest>("Europe/Bratislava");
        DateTexts::setFormats({"%d.%m.%Y", "%H:%M:%S"});
    }
    void cleanupTestCase() { m_zone.reset(); }

    void roundTripGivesTheSameRows()
    {
        auto from = core(u"from"_s);
        const QList<TaskRow> made = {
            task(u"Kúpiť mlieko, ďatle; čučoriedky"_s),
            task(u"prvý riadok\r\ndruhý riadok"_s, u"24.12.2026"_s),
            task(u"hotová s budíkom"_s, u"20.12.2026"_s, u"19.12.2026"_s, u"08:15:00"_s, true),
            task(u"budík v lete"_s, {}, u"01.07.2027"_s, u"09:00:00"_s),
            task(u"hotová"_s, u"01.01.2027"_s, {}, {}, true),
        };
        for (const TaskRow &r : made)
            from->Tasks().appendRow(r);
        from->SortRows();
        const QString file = path(u"tasks.ics"_s);
        from->ExportTasks(file);
        const QByteArray exported = readFile(file);
        QVERIFY(exported.startsWith("BEGIN:VCALENDAR\r\n"));
        QVERIFY(exported.contains("\r\nVERSION:2.0\r\n"));
        QVERIFY(exported.contains("\r\nPRODID:-//Tidemarkpost//"));
        QCOMPARE(exported.count("BEGIN:VTODO"), made.size());

        auto to = core(u"to"_s);
        const Organizer::ImportCounts counts = to->ImportTasks(file);
        QCOMPARE(counts.added, made.size());
        QCOMPARE(counts.updated, 0);
        QCOMPARE(counts.skipped, 0);
        QCOMPARE(rows(*to), rows(*from));
        for (int i = 0; i < made.size(); ++i)
            QCOMPARE(to->TaskUid(to->Tasks().id(i)), from->TaskUid(from->Tasks().id(i)));

        // Exported again, the same file but for nothing.
        to->ExportTasks(path(u"again.ics"_s));
        QCOMPARE(readFile(path(u"again.ics"_s)), exported);

        // Imported again into the list it came from: nothing to change.
        const Organizer::ImportCounts again = from->ImportTasks(file);
        QCOMPARE(again.added, 0);
        QCOMPARE(again.updated, 0);
        QCOMPARE(rows(*from).size(), made.size());
    }

    // Blanks around a text do not survive iCalendar readers (libical's among
    // them); the task comes back as the editor would have stored it.
    void blanksAroundATextGo()
    {
        auto from = core(u"blanks"_s);
        from->Tasks().appendRow(task(u"  medzery okolo  "_s));
        from->ExportTasks(path(u"blanks.ics"_s));
        auto to = core(u"blanks-to"_s);
        QCOMPARE(to->ImportTasks(path(u"blanks.ics"_s)).added, 1);
        QCOMPARE(RowTexts::Text(to->Tasks().row(0)), u"medzery okolo"_s);
    }

    void importUpdatesKnownUidsWhereTheyDiffer()
    {
        auto c = core(u"update"_s);
        c->Tasks().appendRow(task(u"a"_s, u"24.12.2026"_s));
        c->Tasks().appendRow(task(u"b"_s));
        const TaskId a = c->Tasks().id(0);
        const TaskId b = c->Tasks().id(1);
        c->SetIdentity(a, "uid-a", {});
        c->SetIdentity(b, "uid-b", {});
        const QByteArray ics = calendar(todo("uid-a", "SUMMARY:a\r\nDUE;VALUE=DATE:20261224\r\nX-KEEP:me\r\n")
                                        + todo("uid-b", "SUMMARY:b zmenená\r\nSTATUS:COMPLETED\r\n")
                                        + todo("uid-c", "SUMMARY:c\r\n"));
        const Organizer::ImportCounts counts = c->ImportCalendar(ics, u"x.ics"_s);
        QCOMPARE(counts.added, 1);
        QCOMPARE(counts.updated, 1);
        QCOMPARE(counts.skipped, 0);
        const TaskRow &rb = c->Tasks().row(c->Tasks().indexOf(b));
        QCOMPARE(RowTexts::Text(rb), u"b zmenená"_s);
        QVERIFY(rb.Checked);
        QVERIFY(c->KeptTodo(a).contains("X-KEEP:me"));
        QVERIFY(c->TaskByUid("uid-c") != NoTask);
        QCOMPARE(c->Tasks().count(), 3);
    }

    void importSkipsWhatOneRowCannotShow()
    {
        auto c = core(u"skip"_s);
        const QByteArray ics = calendar(
            todo("r", "SUMMARY:weekly\r\nDUE:20261224T100000Z\r\nRRULE:FREQ=WEEKLY\r\n")
            + todo("ri", "SUMMARY:one of them\r\nRECURRENCE-ID:20261224T100000Z\r\n")
            + todo("long", "SUMMARY:" + QByteArray(70000, 'x') + "\r\n")
            + "BEGIN:VEVENT\r\nUID:e\r\nDTSTAMP:20261201T000000Z\r\nDTSTART:20261224T100000Z\r\nEND:VEVENT\r\n"
            + todo("huge", "SUMMARY:huge\r\nDESCRIPTION:" + QByteArray(300 * 1024, 'd') + "\r\n")
            + todo("folded", "SUMMARY:folded\r\nDESCRIPTION:" + QByteArray(200 * 1024, 'd') + "\r\n " + QByteArray(100 * 1024, 'd') + "\r\n")
            + todo("ok", "SUMMARY:ok\r\n"));
        const Organizer::ImportCounts counts = c->ImportCalendar(ics, u"x.ics"_s);
        QCOMPARE(counts.added, 1);
        QCOMPARE(counts.skipped, 6);
        QCOMPARE(c->Tasks().count(), 1);
    }

    void importThatWouldOverfillIsRefusedWhole()
    {
        auto c = core(u"full"_s);
        QList<TaskRow> many(TaskFile::MaxRows - 1, task(u"x"_s));
        c->Tasks().replaceAll(many);
        c->SetIdentity(c->Tasks().id(0), "known", {});
        // An update and one addition fit; a second addition does not.
        const QByteArray fits = calendar(todo("known", "SUMMARY:changed\r\n") + todo("new1", "SUMMARY:n\r\n"));
        const QByteArray over = calendar(todo("known", "SUMMARY:again\r\n") + todo("new2", "SUMMARY:n\r\n")
                                         + todo("new3", "SUMMARY:n\r\n"));
        const Organizer::ImportCounts refused = c->ImportCalendar(over, u"x.ics"_s);
        QVERIFY(refused.tooMany);
        QCOMPARE(c->Tasks().count(), TaskFile::MaxRows - 1);
        QCOMPARE(c->Tasks().row(0).Caption, QByteArray("x"));
        const Organizer::ImportCounts counts = c->ImportCalendar(fits, u"x.ics"_s);
        QVERIFY(!counts.tooMany);
        QCOMPARE(counts.added, 1);
        QCOMPARE(counts.updated, 1);
        QCOMPARE(c->Tasks().count(), TaskFile::MaxRows);
    }

    void notICalendarIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << QByteArray() << u"does not begin with BEGIN:VCALENDAR"_s;
        QTest::newRow("text") << QByteArray("Nákupný zoznam\nmlieko\n") << u"does not begin with BEGIN:VCALENDAR"_s;
        QTest::newRow("a data file") << QByteArray("\x02\x00\x00\x00", 4) << u"does not begin with BEGIN:VCALENDAR"_s;
        QTest::newRow("cut short") << QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nSUMMARY:a\r\n")
                                   << u"ends inside VTODO"_s;
        QTest::newRow("crossed ends")
            << QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n") << u"line 3 ends VEVENT"_s;
    }
    void notICalendarIsRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        auto c = core(u"refused"_s);
        c->Tasks().appendRow(task(u"stays"_s));
        const QString file = path(u"not.ics"_s);
        writeFile(file, bytes);
        try {
            c->ImportTasks(file);
            QFAIL("no error");
        } catch (const ECalendarError &e) {
            QVERIFY2(e.message().startsWith(file + u" is not an iCalendar file: "_s), qPrintable(e.message()));
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
        QCOMPARE(c->Tasks().count(), 1);
    }

    // Files as other programs write them: zones, folded lines, CR LF and LF,
    // X- properties, several alarms, RELATED=END, accented UTF-8.
    void otherProgramsFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<QStringList>("tasks");   // text | done | due | alarm, in list order
        QTest::newRow("phone sync adapter")
            << u"phone-sync-adapter.ics"_s << 0
            << QStringList{u"Kúpiť darčeky|1|20.12.2026|"_s,
                           u"Zavolať do banky ohľadom účtu a potvrdiť trvalý príkaz na nájomné za január, február a marec"
                           u"|0|22.12.2026|22.12.2026 16:30:00"_s};
        QTest::newRow("desktop suite")
            << u"desktop-suite.ics"_s << 2
            << QStringList{u"Call New York office|0|24.12.2026|24.12.2026 03:45:00"_s,
                           u"Floating reminder|0|30.12.2026|"_s};
        QTest::newRow("command line, LF line ends")
            << u"command-line.ics"_s << 0
            << QStringList{u"Zrušená úloha|1||"_s, u"Opraviť tlačiareň; objednať tonery, papier|0|19.12.2026|"_s};
        QTest::newRow("reminders app") << u"reminders-app.ics"_s << 0
                                       << QStringList{u"Nákup:\r\nmlieko\r\nchlieb|0||19.12.2026 08:30:00"_s};
    }
    void otherProgramsFiles()
    {
        QFETCH(QString, file);
        QFETCH(int, skipped);
        QFETCH(QStringList, tasks);
        auto c = core(u"others"_s);
        const Organizer::ImportCounts counts = c->ImportTasks(fixture(u"ics/"_s + file));
        QCOMPARE(counts.added, int(tasks.size()));
        QCOMPARE(counts.skipped, skipped);
        QStringList seen;
        for (int i = 0; i < c->Tasks().count(); ++i) {
            const TaskRow &r = c->Tasks().row(i);
            const QString alarm = RowTexts::HasAlarm(r) ? RowTexts::AlarmDateText(r) + u' ' + RowTexts::AlarmTimeText(r) : QString();
            seen << RowTexts::Text(r) + u'|' + QString::number(r.Checked) + u'|'
                    + RowTexts::DueText(r) + u'|' + alarm;
        }
        QCOMPARE(seen, tasks);
        // Written again, each keeps what the other program wrote.
        const QByteArray again = c->CalendarText();
        const QByteArray original = readFile(fixture(u"ics/"_s + file));
        for (const char *kept : {"X-PHONE-COLOR", "X-MOZ-GENERATION", "X-CLI-LIST", "X-APPLE-SORT-ORDER", "ACTION:EMAIL",
                                 "CATEGORIES:", "Chord", "RELATED=END"})
            QCOMPARE(again.contains(kept), original.contains(kept));
    }

    void missingFileAndUnwritableExport()
    {
        auto c = core(u"errors"_s);
        QVERIFY_THROWS_EXCEPTION(EFOpenError, c->ImportTasks(path(u"none.ics"_s)));
        QVERIFY_THROWS_EXCEPTION(EFCreateError, c->ExportTasks(path(u"no/such/folder.ics"_s)));
    }
};

QTEST_GUILESS_MAIN(TestOrganizerCalendar)
#include "tst_organizercalendar.moc"
