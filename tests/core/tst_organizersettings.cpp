// The core object's settings and task fields, with no window: what OK in the
// settings dialog sets off and in which order, what Storno puts back, what
// the exit writes while the dialog is open, and how a task's fields are
// stored and limited.
#include "core/Organizer.h"
#include "alarms/AlarmSchedule.h"
#include "platform/Clock.h"
#include "platform/DateTexts.h"
#include "platform/Errors.h"
#include "support/ProgramFolder.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskModel.h"
#include "testlib/FakeClock.h"
#include "testlib/TestSupport.h"
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using TestSupport::task;

Q_DECLARE_METATYPE(TaskInput)
Q_DECLARE_METATYPE(Organizer::Refusal)

namespace {
// The main window's part of the settings: each step as name=value, in order.
class WindowSteps : public MainWindowSettings {
public:
    QStringList applied;
    std::function<void()> onApply;   // runs after each step is recorded
    void ApplyStayOnTop(bool on) override { record(u"StayOnTop"_s, on); }
    void ApplyTrayIcon(bool on) override { record(u"TrayIcon"_s, on); }
    void ApplyScreenMagnet(bool on) override { record(u"ScreenMagnet"_s, on); }

private:
    void record(const QString &name, bool on)
    {
        applied << name + u'=' + QString::number(on);
        if (onApply)
            onApply();
    }
};

TaskInput input(const QString &text, std::optional<QDate> due = {}, std::optional<QDate> alarmDate = {},
                QTime alarmTime = {})
{
    return {text, due, alarmDate, alarmTime};
}
}

class TestOrganizerSettings : public QObject {
    Q_OBJECT

    FakeClock m_clock;
    std::optional<TestSupport::ProgramFolderForTest> m_programFolder;

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<Organizer> m_core;
    const QDate m_today{2024, 5, 15};

    QString filePath(const QString &name) const { return m_folder->filePath(name); }
    QString iniPath() const { return filePath(u"Tidemarkpost.ini"_s); }
    QString entryPath() const { return m_config->filePath(u"autostart/Tidemarkpost.desktop"_s); }

    // The keys of the settings file as written, in their order.
    QStringList settingsLines() const
    {
        QStringList lines;
        for (const QByteArray &l : TestSupport::readFile(iniPath()).split('\n'))
            if (l.contains('='))
                lines << QString::fromUtf8(l.trimmed());
        return lines;
    }

    QStringList texts() const
    {
        QStringList list;
        for (const TaskRow &r : m_core->Tasks().rows())
            list << QString::fromUtf8(r.Caption);
        return list;
    }
    // The tasks the schedule rings for, by their texts.
    QStringList alarmTasks() const
    {
        QStringList list;
        const TaskModel &rows = m_core->Tasks();
        for (const AlarmItem &a : m_core->Alarms().Alarms()) {
            const int i = rows.indexOf(a.Name.toULongLong());
            list << (i < 0 ? u"?"_s : QString::fromUtf8(rows.row(i).Caption));
        }
        list.sort();
        return list;
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_config = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid() && m_config->isValid());
        m_programFolder.emplace(m_folder->path());
        qputenv("XDG_CONFIG_HOME", m_config->path().toUtf8());
        DateTexts::setFormats({"%d.%m.%Y", "%H:%M:%S"});
        m_clock.set(QDateTime(m_today, QTime(9, 0)));
        m_core = std::make_unique<Organizer>(m_folder->path() + u'/');
        m_core->ApplyLanguage();
    }

    void cleanup()
    {
        m_core.reset();
        m_clock.reset();
        m_programFolder.reset();
    }

    // --- OK in the settings dialog ---

    void applySettingsStepsInOrder()
    {
        m_core->SetAlarmSoundFile(u"a b.wav"_s);
        SettingsRecord chosen = m_core->Settings();
        chosen.StayOnTop = true;
        chosen.TrayIcon = false;
        chosen.TrayIconStart = true;
        chosen.AutoRun = true;
        WindowSteps window;
        QStringList fileAtStep;
        bool entryAtMagnet = false;
        window.onApply = [&] {
            fileAtStep << (QFile::exists(iniPath()) ? u"written"_s : u"none"_s);
            if (window.applied.last().startsWith(u"ScreenMagnet"_s))
                entryAtMagnet = QFile::exists(entryPath());
        };

        m_core->BeginSettingsEdit();
        m_core->ApplySettings(chosen, window);
        m_core->EndSettingsEdit();
        // The window's steps, the entry before snapping, the file last.
        QCOMPARE(window.applied, (QStringList{u"StayOnTop=1"_s, u"TrayIcon=0"_s, u"ScreenMagnet=1"_s}));
        QCOMPARE(fileAtStep, (QStringList{u"none"_s, u"none"_s, u"none"_s}));
        QVERIFY(entryAtMagnet);
        QCOMPARE(settingsLines(), (QStringList{u"Language=Slovensky"_s, u"StayOnTop=1"_s, u"TrayIcon=0"_s, u"TrayIconstart=1"_s,
                                               u"AutoRun=1"_s, u"ScreenMagnet=1"_s, u"NoTerminSortEnd=0"_s,
                                               u"AlarmSound=1"_s, u"AlarmSoundFile=a b.wav"_s}));
        QCOMPARE(m_core->SettingsInForce(), chosen);
        // None of the six settings the record keeps for the run changes.
        QCOMPARE(m_core->Settings().StayOnTop, false);
        QCOMPARE(m_core->Settings().TrayIcon, true);
        QCOMPARE(m_core->Settings().AutoRun, false);

        // Start at login off: the entry goes; gone already is no error.
        chosen.AutoRun = false;
        m_core->ApplySettings(chosen, window);
        QVERIFY(!QFile::exists(entryPath()));
        QVERIFY(settingsLines().contains(u"AutoRun=0"_s));
        m_core->ApplySettings(chosen, window);
        QCOMPARE(m_core->SettingsInForce(), chosen);
    }

    // A step that fails stops the ones after it, but what the exit writes is
    // what was chosen all the same.
    void failingStepLeavesTheChosenInForce()
    {
        // A file where the autostart folder should be: no one can write there.
        TestSupport::writeFile(m_config->filePath(u"autostart"_s), "x");
        SettingsRecord chosen = m_core->Settings();
        chosen.AutoRun = true;
        chosen.NoTerminSortEnd = true;
        WindowSteps window;
        QVERIFY_THROWS_EXCEPTION(EAutostartError, m_core->ApplySettings(chosen, window));
        QCOMPARE(window.applied, (QStringList{u"StayOnTop=0"_s, u"TrayIcon=1"_s}));
        QVERIFY(!QFile::exists(iniPath()));
        QCOMPARE(m_core->SettingsInForce(), chosen);
    }

    // --- Storno, and the exit while the dialog is open ---

    void cancelPutsBackLanguageAndSound_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("textsSpread");   // by the edit and the cancel together
        QTest::addRow("nothing") << u"nothing"_s << 0;
        QTest::addRow("language picked") << u"language"_s << 2;
        QTest::addRow("language picked, then back") << u"language and back"_s << 2;
        QTest::addRow("sound off") << u"sound"_s << 0;
        QTest::addRow("sound file") << u"sound file"_s << 0;
    }
    void cancelPutsBackLanguageAndSound()
    {
        QFETCH(QString, edit);
        QFETCH(int, textsSpread);
        TestSupport::writeFile(filePath(u"English.lng"_s), "[x]\n");
        m_core->UseSettings({u"Slovensky"_s, false, true, false, false, true, false, true, u"/s/old.wav"_s});
        const SettingsRecord began = m_core->Settings();
        QSignalSpy spread(m_core.get(), &Organizer::textsChanged);

        m_core->BeginSettingsEdit();
        if (edit.startsWith(u"language"_s))
            m_core->ChooseLanguage(u"English"_s);
        if (edit == u"language and back"_s)
            m_core->ChooseLanguage(u"Slovensky"_s);
        if (edit == u"sound"_s)
            m_core->SetAlarmSound(false);
        if (edit == u"sound file"_s)
            m_core->SetAlarmSoundFile(u"/s/new.wav"_s);
        m_core->CancelSettingsEdit();
        m_core->EndSettingsEdit();

        QCOMPARE(m_core->Settings(), began);
        // The language is spread again only when the shown one was another.
        QCOMPARE(spread.count(), textsSpread);
        QCOMPARE(m_core->SettingsInForce(), began);
    }

    void settingsInForceWhileTheDialogIsOpen()
    {
        TestSupport::writeFile(filePath(u"English.lng"_s), "[x]\n");
        m_core->UseSettings({u"English"_s, true, false, true, false, true, true, true, u"/s/old.wav"_s});
        const SettingsRecord began = m_core->SettingsInForce();

        m_core->BeginSettingsEdit();
        m_core->ChooseLanguage(u"Slovensky"_s);
        m_core->SetAlarmSound(false);
        m_core->SetAlarmSoundFile(u"/s/new.wav"_s);
        // An exit now writes what was in force when the dialog opened.
        QCOMPARE(m_core->SettingsInForce(), began);

        // Closed without Storno: the sound is the one chosen; the language
        // the exit writes is the one last confirmed.
        m_core->EndSettingsEdit();
        SettingsRecord after = began;
        after.AlarmSound = false;
        after.AlarmSoundFile = u"/s/new.wav"_s;
        QCOMPARE(m_core->SettingsInForce(), after);
    }

    // Hide done tasks is changed from the menus, not the dialog: the
    // dialog's record (which lacks it) neither turns it off nor is written
    // without it, and a cancelled dialog keeps it.
    void hideDoneOutlivesTheSettingsDialog()
    {
        m_core->SetHideDone(true);
        m_core->BeginSettingsEdit();
        SettingsRecord chosen;   // what the dialog's controls give
        chosen.StayOnTop = true;
        WindowSteps window;
        m_core->ApplySettings(chosen, window);
        m_core->EndSettingsEdit();
        QVERIFY(m_core->Settings().HideDone);
        QVERIFY(m_core->SettingsInForce().HideDone);
        QVERIFY(settingsLines().contains(u"HideDone=1"_s));

        m_core->BeginSettingsEdit();
        m_core->SetHideDone(false);
        m_core->CancelSettingsEdit();
        QVERIFY(!m_core->SettingsInForce().HideDone);
        QVERIFY(!m_core->Settings().HideDone);
    }

    // --- a task's fields ---

    void addStoresTheFields_data()
    {
        QTest::addColumn<TaskInput>("given");
        QTest::addColumn<TaskRow>("expected");
        const QDate due(2024, 5, 20), alarm(2024, 5, 18);
        QTest::newRow("neither") << input(u"t"_s) << task(u"t"_s);
        QTest::newRow("due date") << input(u"t"_s, due) << task(u"t"_s, u"20.05.2024"_s);
        // The time in the long time format, with its seconds; the bell yellow.
        QTest::newRow("alarm") << input(u"t"_s, {}, alarm, QTime(7, 30))
                               << task(u"t"_s, {}, u"18.05.2024"_s, u"07:30:00"_s);
        QTest::newRow("alarm seconds kept") << input(u"t"_s, {}, alarm, QTime(7, 30, 45))
                                            << task(u"t"_s, {}, u"18.05.2024"_s, u"07:30:45"_s);
        QTest::newRow("both") << input(u"t"_s, due, alarm, QTime(7, 30))
                              << task(u"t"_s, u"20.05.2024"_s, u"18.05.2024"_s, u"07:30:00"_s);
        QTest::newRow("line breaks and Slovak letters in UTF-8")
            << input(u"Zavolať\r\nťeťe"_s) << task(u"Zavolať\r\nťeťe"_s);
    }
    void addStoresTheFields()
    {
        QFETCH(TaskInput, given);
        QFETCH(TaskRow, expected);
        const TaskId id = m_core->AddTask(given);
        QCOMPARE(m_core->Tasks().count(), 1);
        QCOMPARE(m_core->Tasks().id(0), id);
        QCOMPARE(m_core->Tasks().row(0), expected);
        QVERIFY(!m_core->Tasks().row(0).Checked);
    }

    void editStoresTheFieldsAndKeepsTheDoneMark_data()
    {
        QTest::addColumn<TaskRow>("stored");
        QTest::addColumn<TaskInput>("given");
        QTest::addColumn<TaskRow>("expected");
        const TaskRow doneWithAlarm = task(u"old"_s, u"01.05.2024"_s, u"01.05.2024"_s, u"10:00:00"_s, true);
        // A set alarm shows the yellow bell until the next redraw greys it
        // on a done row.
        TaskRow yellow = task(u"new"_s, u"02.05.2024"_s, u"03.05.2024"_s, u"11:00:00"_s, true);
        yellow.ImageIndex = TaskRow::BellYellow;
        QTest::newRow("done, fields changed")
            << doneWithAlarm << input(u"new"_s, QDate(2024, 5, 2), QDate(2024, 5, 3), QTime(11, 0)) << yellow;
        QTest::newRow("done, dates taken off") << doneWithAlarm << input(u"new"_s) << task(u"new"_s, {}, {}, {}, true);
        QTest::newRow("open, alarm taken off")
            << task(u"old"_s, {}, u"20.05.2024"_s, u"08:00:00"_s) << input(u"old"_s, QDate(2024, 5, 20))
            << task(u"old"_s, u"20.05.2024"_s);
    }
    void editStoresTheFieldsAndKeepsTheDoneMark()
    {
        QFETCH(TaskRow, stored);
        QFETCH(TaskInput, given);
        QFETCH(TaskRow, expected);
        m_core->Tasks().replaceAll({stored});
        const TaskId id = m_core->Tasks().id(0);
        QVERIFY(m_core->EditTask(id, given));
        QCOMPARE(m_core->Tasks().count(), 1);
        QCOMPARE(m_core->Tasks().id(0), id);
        QCOMPARE(m_core->Tasks().row(0), expected);
    }

    // A clock time the day skips is stored as the moment the clock passes
    // it, the one the schedule and snooze take for it; a time that comes
    // twice stays as picked (its first occurrence).
    void alarmTimeInTheDaylightSavingChange_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("picked");
        QTest::addColumn<QByteArray>("storedTime");
        QTest::newRow("spring gap") << QDate(2025, 3, 30) << QTime(2, 30) << QByteArray("03:00:00");
        QTest::newRow("start of the gap") << QDate(2025, 3, 30) << QTime(2, 0) << QByteArray("03:00:00");
        QTest::newRow("after the gap") << QDate(2025, 3, 30) << QTime(3, 0) << QByteArray("03:00:00");
        QTest::newRow("autumn hour, twice") << QDate(2025, 10, 26) << QTime(2, 30) << QByteArray("02:30:00");
        QTest::newRow("ordinary day") << QDate(2025, 3, 29) << QTime(2, 30) << QByteArray("02:30:00");
    }
    void alarmTimeInTheDaylightSavingChange()
    {
        QFETCH(QDate, date);
        QFETCH(QTime, picked);
        QFETCH(QByteArray, storedTime);
        const TestSupport::ZoneForTest zone("Europe/Bratislava");
        m_core->Tasks().replaceAll({task(u"Call"_s, {}, u"20.06.2024"_s, u"07:30:00"_s)});
        for (bool adding : {false, true}) {
            const TaskId id = adding ? m_core->AddTask(input(u"Call"_s, {}, date, picked)) : m_core->Tasks().id(0);
            if (!adding)
                QVERIFY(m_core->EditTask(id, input(u"Call"_s, {}, date, picked)));
            const TaskRow row = m_core->Tasks().row(m_core->Tasks().indexOf(id));
            QCOMPARE(row.SubItems.at(TaskRow::AlarmDate), DateTexts::DateToStr(date).toUtf8());
            QCOMPARE(row.SubItems.at(TaskRow::AlarmTime), storedTime);
        }
    }

    void addAndEditPutTheRowsInOrderAndRebuildTheSchedule()
    {
        m_core->Tasks().replaceAll({task(u"a"_s, u"10.05.2024"_s), task(u"b"_s, u"20.05.2024"_s),
                                    task(u"c"_s, u"30.05.2024"_s, u"29.05.2024"_s, u"08:00:00"_s)});
        m_core->RebuildAlarms();
        QCOMPARE(alarmTasks(), QStringList{u"c"_s});

        const TaskId added = m_core->AddTask(input(u"new"_s, QDate(2024, 5, 25), QDate(2024, 5, 24), QTime(9, 0)));
        QCOMPARE(texts(), (QStringList{u"a"_s, u"b"_s, u"new"_s, u"c"_s}));
        QCOMPARE(alarmTasks(), (QStringList{u"c"_s, u"new"_s}));

        // Moving a due date moves the row at once; taking the alarm off takes
        // it out of the schedule.
        QVERIFY(m_core->EditTask(added, input(u"new"_s, QDate(2024, 5, 1))));
        QCOMPARE(texts(), (QStringList{u"new"_s, u"a"_s, u"b"_s, u"c"_s}));
        QCOMPARE(alarmTasks(), QStringList{u"c"_s});
    }

    // --- what the data file can hold ---

    void fits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rowsBefore");
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<Organizer::Refusal>("refusal");
        const int max = TaskFile::MaxTextBytes;
        QTest::newRow("at the text limit") << QString(max, u'a') << 0 << true << Organizer::Refusal::None;
        QTest::newRow("one byte over") << QString(max + 1, u'a') << 0 << true << Organizer::Refusal::TooLong;
        QTest::newRow("two-byte letters counted as two")
            << QString((max + 1) / 2, QChar(0x010D)) << 0 << true << Organizer::Refusal::TooLong;
        QTest::newRow("a new task with every row taken")
            << u"t"_s << TaskFile::MaxRows << true << Organizer::Refusal::TooManyTasks;
        QTest::newRow("one row left") << u"t"_s << TaskFile::MaxRows - 1 << true << Organizer::Refusal::None;
        QTest::newRow("an edit with every row taken") << u"t"_s << TaskFile::MaxRows << false << Organizer::Refusal::None;
        QTest::newRow("an edit too long with every row taken")
            << QString(max + 1, u'a') << TaskFile::MaxRows << false << Organizer::Refusal::TooLong;
    }
    void fits()
    {
        QFETCH(QString, text);
        QFETCH(int, rowsBefore);
        QFETCH(bool, isNew);
        QFETCH(Organizer::Refusal, refusal);
        m_core->Tasks().replaceAll(QList<TaskRow>(rowsBefore, task(u"t"_s)));
        QCOMPARE(m_core->Fits(input(text), isNew), refusal);
    }
};

QTEST_GUILESS_MAIN(TestOrganizerSettings)
#include "tst_organizersettings.moc"
