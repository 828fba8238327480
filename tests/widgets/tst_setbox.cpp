// The settings dialog on a core object of its own and a stand-in for the
// main window: filling from the record, the language list, the handlers that
// change the record at once, what OK hands on and Storno putting back what
// the dialog opened with. What OK's steps do is the core object's, tested
// there.
#include "dialogs/Settings.h"
#include "core/Organizer.h"
#include "i18n/Texts.h"
#include "platform/IniFile.h"
#include "support/ProgramFolder.h"
#include "testlib/Windows.h"
#include "testlib/ProgramFixture.h"
#include "testlib/TestSupport.h"
#include "widgets/MessageBoxes.h"
#include "widgets/OpenFileDialog.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace Qt::StringLiterals;

// Each test function builds a fresh Organizer on the fixture's program folder and a TSetBox bound
// to it and to m_window, whose applied list collects every window behaviour handed on plus a
// "Language" entry for each textsChanged. init resets the fixture, points XDG_CONFIG_HOME at a new
// temporary folder and clears m_window, so no test sees another's files, environment or recorded
// calls. The tests drive the dialog through its public widgets and slots, then read back three
// places: the core's Settings() record, SettingsInForce(), and the written settings file as
// settingsLines parses it. cleanup clears the file dialog hook that some tests install, so no hook
// outlives the test that set it.
class TestSetBox : public QObject {
    Q_OBJECT

    TestWindows::ProgramFixture m_fixture;
    // The folder XDG_CONFIG_HOME points to during one test; init replaces it, and destroying the
    // old QTemporaryDir removes the previous test's folder with any autostart entry in it.
    std::unique_ptr<QTemporaryDir> m_config;
    // Made anew in init after the environment is set, so every test starts from the core's own
    // default record.
    std::unique_ptr<Organizer> m_core;
    // The window behaviours applied, and "Language" each time the core
    // object spreads a language's texts.
    TestWindows::FakeMainWindow m_window;

    // The settings file OK writes; tests that expect nothing written check that it does not exist
    // at all.
    QString iniPath() const { return m_fixture.filePath(u"Tidemarkpost.ini"_s); }
    // Changes the record in force, as reading the settings file would.
    void change(const std::function<void(SettingsRecord &)> &edit)
    {
        // Works on a copy: the lambda never touches the core's record, and nothing changes until
        // UseSettings takes the whole edited record, so a dialog built afterwards fills from it.
        SettingsRecord s = m_core->Settings();
        edit(s);
        m_core->UseSettings(s);
    }

    // Where OK's start-at-login step puts its entry, inside the temporary config folder, so the
    // test checks it without touching the real one.
    QString entryPath() const { return m_config->filePath(u"autostart/Tidemarkpost.desktop"_s); }

    // The keys of the settings file as written, in their order.
    QStringList settingsLines() const
    {
        QStringList lines;
        // Keeps only lines holding '=', so section headers and blank lines drop out; each kept
        // line is trimmed, so " StayOnTop=1\r" compares as "StayOnTop=1", and the file's order is
        // kept.
        for (const QByteArray &l : TestSupport::readFile(iniPath()).split('\n'))
            if (l.contains('='))
                lines << QString::fromUtf8(l.trimmed());
        return lines;
    }

private slots:
    // QtTest calls this before every test function and every data row, so each row gets its own
    // folder, config folder, core and recorded calls.
    void init()
    {
        // Set first, so a warning from any of the set-up below already fails the test.
        TestWindows::failOnWarnings();
        m_fixture.startAfresh();
        m_config = std::make_unique<QTemporaryDir>();
        // Set before any dialog's OK can run, so the autostart entry lands under the temporary
        // folder where entryPath looks.
        qputenv("XDG_CONFIG_HOME", m_config->path().toUtf8());
        m_core = std::make_unique<Organizer>(m_fixture.folder() + u'/');
        // Emptied so applied lists only what this test's dialog caused.
        m_window = {};
        // The connection is tied to this core; the next init destroys it and connects the new one,
        // so no stale core adds entries.
        connect(m_core.get(), &Organizer::textsChanged, this, [this] { m_window.applied << u"Language"_s; });
    }
    void cleanup()
    {
        // An empty hook undoes what stornoPutsEverythingBack and browseRemembersTheLastFile
        // installed.
        OpenFileDialog::SetTestHook({});
    }

    // The second row shows that the start-hidden box keeps its tick while disabled by the tray
    // icon being off.
    void fillsFromTheRecord_data()
    {
        QTest::addColumn<bool>("trayIcon");
        QTest::addColumn<bool>("alarmSound");
        QTest::addRow("all on") << true << true;
        QTest::addRow("tray off, start-hidden kept") << false << true;
        QTest::addRow("sound off") << true << false;
    }
    void fillsFromTheRecord()
    {
        QFETCH(bool, trayIcon);
        QFETCH(bool, alarmSound);
        // Fields in the order the checks below read them: CheckBox1 from the second, CheckBox2
        // from the third, CheckBox7 the fourth, CheckBox3 the fifth, CheckBox4 the sixth,
        // CheckBox5 the seventh, CheckBox6 the eighth, Edit1 the last; "x" names a language with
        // no file here.
        m_core->UseSettings({u"x"_s, true, trayIcon, true, true, false, true, alarmSound, u"/s/ding.wav"_s});
        TSetBox box(*m_core, m_window);
        QCOMPARE(box.CheckBox1->isChecked(), true);
        QCOMPARE(box.CheckBox2->isChecked(), trayIcon);
        QCOMPARE(box.CheckBox7->isChecked(), true);
        QCOMPARE(box.CheckBox7->isEnabled(), trayIcon);
        QCOMPARE(box.CheckBox3->isChecked(), true);
        QCOMPARE(box.CheckBox4->isChecked(), false);
        QCOMPARE(box.CheckBox5->isChecked(), true);
        QCOMPARE(box.CheckBox6->isChecked(), alarmSound);
        // The sound file's edit, play button and browse button all follow the alarm sound tick.
        for (QWidget *w : {(QWidget *)box.Edit1, (QWidget *)box.SpeedButton1, (QWidget *)box.Button1})
            QCOMPARE(w->isEnabled(), alarmSound);
        QCOMPARE(box.Edit1->text(), u"/s/ding.wav"_s);
        QCOMPARE(box.Edit1->toolTip(), u"/s/ding.wav"_s);
        // Though the record names language "x", for which no file exists, the dialog's texts are
        // the built-in ones.
        QCOMPARE(box.windowTitle(), u"Nastavenie"_s);
        QCOMPARE(box.CheckBox3->text(), u"Spúšťať pri prihlásení"_s);

        // The handlers keep the enabling rules; a disabled box keeps its tick.
        box.CheckBox2->click();
        // A click toggles the tray icon tick, so the start-hidden box's enabling flips the other
        // way from how it opened.
        QCOMPARE(box.CheckBox7->isEnabled(), !trayIcon);
        QVERIFY(box.CheckBox7->isChecked());
        box.CheckBox6->click();
        // The sound tick reaches the record at once, before any OK.
        QCOMPARE(m_core->Settings().AlarmSound, !alarmSound);
        QCOMPARE(box.Button1->isEnabled(), !alarmSound);
    }

    // Together the rows show that a language matches an entry regardless of case, non-ASCII
    // letters included, while a file ending ".LNG" is not a language file at all.
    void languageList_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("selected");   // empty: none; "<empty>": the ".lng" entry
        QTest::addRow("same case") << u"A"_s << u"A"_s;
        QTest::addRow("other case") << u"a"_s << u"A"_s;
        QTest::addRow("non-ASCII other case") << u"čEŠTINA"_s << u"Čeština"_s;
        QTest::addRow("empty selects the .lng entry") << QString() << u"<empty>"_s;
        QTest::addRow("no match") << u"Deutsch"_s << QString();
        QTest::addRow("extension spelled otherwise") << u"b"_s << QString();
    }
    void languageList()
    {
        QFETCH(QString, language);
        QFETCH(QString, selected);
        QDir dir(m_fixture.folder());
        // Expected outcome per name: "A", ".lng" and ".x.lng" are listed (hidden ones too),
        // "b.LNG" and "notes.txt" are not.
        for (const char *name : {"A.lng", "b.LNG", ".lng", ".x.lng", "r.lng", "Čeština.lng", "notes.txt"})
            TestSupport::writeFile(dir.filePath(QString::fromUtf8(name)), "[x]\n");
        // Read-only, and still listed.
        QFile::setPermissions(dir.filePath(u"r.lng"_s), QFile::ReadOwner);
        // A folder named like a language file, which must not be listed.
        QVERIFY(dir.mkdir(u"d.lng"_s));

        change([&](SettingsRecord &s) { s.Language = language; });
        TSetBox box(*m_core, m_window);
        QStringList shown;
        for (int i = 0; i < box.ComboBox1->count(); ++i)
            shown << box.ComboBox1->itemText(i);
        // ".lng" gives an entry with an empty name and ".x.lng" gives ".x"; "Slovensky" is the
        // built-in language and needs no file.
        QStringList expected{u"A"_s, QString(), u".x"_s, u"r"_s, u"Čeština"_s, u"Slovensky"_s};
        // Sorted copies compare the set alone; the exact order is checked next.
        QStringList sortedShown = shown;
        sortedShown.sort();
        expected.sort();
        QCOMPARE(sortedShown, expected);
        // The folder listing's order, not a sorted one, then the built-in
        // language, which has no file here.
        QCOMPARE(shown, QDir(m_fixture.folder(), u"*.lng"_s, QDir::Unsorted, QDir::Files | QDir::Hidden | QDir::CaseSensitive)
                                .entryList()
                                .replaceInStrings(u".lng"_s, QString())
                            << u"Slovensky"_s);

        // An unmatched language, such as "Deutsch", leaves nothing selected and is handed on as
        // empty, not as the recorded name.
        if (selected.isEmpty()) {
            QCOMPARE(box.ComboBox1->currentIndex(), -1);
            QCOMPARE(box.SettingsFromControls().Language, QString());
        } else {
            // "other case" shows the entry's own spelling "A", not the record's "a"; "<empty>"
            // stands for the ".lng" entry, whose text is empty.
            QCOMPARE(box.ComboBox1->currentText(), selected == u"<empty>"_s ? QString() : selected);
            QVERIFY(box.ComboBox1->currentIndex() >= 0);
        }
        QVERIFY(m_window.applied.isEmpty());   // selecting at filling is no pick

        // Picking applies the language at once.
        const int cz = shown.indexOf(u"Čeština"_s);
        // setCurrentIndex alone does not emit activated, so the test emits it to act as the
        // person's pick.
        box.ComboBox1->setCurrentIndex(cz);
        emit box.ComboBox1->activated(cz);
        // The record takes the pick at once, and textsChanged fires exactly once for it.
        QCOMPARE(m_core->Settings().Language, u"Čeština"_s);
        QCOMPARE(m_window.applied, QStringList{u"Language"_s});
    }

    // Slovak, the built-in language, is always on the list, once, and is the
    // one shown while no language has been chosen.
    void builtinLanguageIsAlwaysOffered_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("selected");
        const QString sk = u"Slovensky"_s;
        const QStringList shipped{u"English.lng"_s, u"Slovensky.lng"_s, u"Česky.lng"_s};
        QTest::addRow("no files, no language") << QStringList() << QString() << QStringList{sk} << sk;
        QTest::addRow("no files, Slovak") << QStringList() << sk << QStringList{sk} << sk;
        // English has no file here, so it is not listed and nothing is selected, although Slovak
        // stays on offer.
        QTest::addRow("no files, a language without a file") << QStringList() << u"English"_s << QStringList{sk} << QString();
        // Slovensky.lng and the built-in language make one entry, not two.
        QTest::addRow("shipped, no language") << shipped << QString() << QStringList{u"English"_s, sk, u"Česky"_s} << sk;
        // Matching ignores case, so "SLOVENSKY" selects the single Slovak entry.
        QTest::addRow("shipped, Slovak in other capitals") << shipped << u"SLOVENSKY"_s << QStringList{u"English"_s, sk, u"Česky"_s} << sk;
        QTest::addRow("shipped, English") << shipped << u"English"_s << QStringList{u"English"_s, sk, u"Česky"_s} << u"English"_s;
        QTest::addRow("English only, no language") << QStringList{u"English.lng"_s} << QString() << QStringList{u"English"_s, sk} << sk;
    }
    void builtinLanguageIsAlwaysOffered()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, language);
        QFETCH(QStringList, listed);
        QFETCH(QString, selected);
        for (const QString &name : files)
            TestSupport::writeFile(m_fixture.filePath(name), "[x]\n");
        change([&](SettingsRecord &s) { s.Language = language; });
        TSetBox box(*m_core, m_window);
        QStringList shown;
        for (int i = 0; i < box.ComboBox1->count(); ++i)
            shown << box.ComboBox1->itemText(i);
        // The order is not what this test checks; languageList does.
        shown.sort();
        listed.sort();
        QCOMPARE(shown, listed);
        // An empty expected selection means no current entry at all.
        QCOMPARE(box.ComboBox1->currentIndex() >= 0, !selected.isEmpty());
        QCOMPARE(box.ComboBox1->currentText(), selected);
        // What the exit writes is what the list shows.
        QCOMPARE(box.SettingsFromControls().Language, selected);
        // Filling the list never applies a language.
        QVERIFY(m_window.applied.isEmpty());
    }

    // OK hands what the controls show to the core object, which applies and
    // writes it; the record's six start-up settings stay as they were.
    void okHandsOnWhatTheControlsShow()
    {
        // A name with a space, which the file must hold unquoted as "AlarmSoundFile=a b.wav".
        change([](SettingsRecord &s) { s.AlarmSoundFile = u"a b.wav"_s; });
        TSetBox box(*m_core, m_window);
        box.CheckBox1->click();   // stay on top on
        box.CheckBox2->click();   // tray icon off; start-hidden disabled...
        box.CheckBox7->setChecked(true);   // ...with its tick kept from before
        box.CheckBox3->click();   // start at login on

        box.OKBtn->click();
        QCOMPARE(box.result(), int(QDialog::Accepted));
        // OK hands on three window behaviours, in this order; the language is unchanged and not
        // applied again, and start hidden and start at login are not window behaviours.
        QCOMPARE(m_window.applied, (QStringList{u"StayOnTop=1"_s, u"TrayIcon=0"_s, u"ScreenMagnet=1"_s}));
        QVERIFY(QFile::exists(entryPath()));
        // Every key is written, in this fixed order; TrayIconstart is written as ticked although
        // its box is disabled.
        QCOMPARE(settingsLines(), (QStringList{u"Language=Slovensky"_s, u"StayOnTop=1"_s, u"TrayIcon=0"_s, u"TrayIconstart=1"_s,
                                               u"AutoRun=1"_s, u"ScreenMagnet=1"_s, u"NoTerminSortEnd=0"_s,
                                               u"AlarmSound=1"_s, u"AlarmSoundFile=a b.wav"_s}));
        // Though written and applied, these still report the opening values, so Settings() is not
        // a read-back of the file.
        QCOMPARE(m_core->Settings().StayOnTop, false);
        QCOMPARE(m_core->Settings().TrayIcon, true);
        // A successful OK shows no message box.
        QVERIFY(m_fixture.boxes.isEmpty());

        // The same dialog object takes a second OK, which writes the new start-at-login value.
        box.CheckBox3->click();   // start at login off
        box.OKBtn->click();
        QVERIFY(settingsLines().contains(u"AutoRun=0"_s));
        QVERIFY(m_fixture.boxes.isEmpty());
    }

    // A step of OK that fails is told and logged, and the dialog still
    // closes with OK.
    void refusedAutostartIsTold()
    {
        // A file where the autostart folder should be: no one can write there.
        TestSupport::writeFile(m_config->filePath(u"autostart"_s), "x");
        TSetBox box(*m_core, m_window);
        // Start at login on, so OK's autostart step runs and fails.
        box.CheckBox3->click();
        box.OKBtn->click();
        QCOMPARE(box.result(), int(QDialog::Accepted));
        // Exactly one box, carrying the built-in error text.
        QCOMPARE(m_fixture.boxes.size(), 1);
        QCOMPARE(m_fixture.boxes.at(0).text, Texts::Builtin(TextId::Error));
        const QByteArray log = TestSupport::readFile(m_fixture.filePath(u"error.log"_s));
        // The log names the error kind and the blocked path; on failure QVERIFY2 prints the whole
        // log.
        QVERIFY2(log.contains("EAutostartError") && log.contains(m_config->filePath(u"autostart"_s).toUtf8()), log.constData());
    }

    void stornoPutsEverythingBack_data()
    {
        // Each row changes one control and then cancels; the last two change everything and close
        // by Esc or the window's close box.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("close");   // "storno", "esc" or "close box"
        QTest::addRow("stay on top") << u"stay on top"_s << u"storno"_s;
        QTest::addRow("tray icon off") << u"tray icon"_s << u"storno"_s;
        QTest::addRow("start hidden") << u"start hidden"_s << u"storno"_s;
        QTest::addRow("start at login") << u"autorun"_s << u"storno"_s;
        QTest::addRow("snapping") << u"magnet"_s << u"storno"_s;
        QTest::addRow("undated last") << u"undated"_s << u"storno"_s;
        QTest::addRow("sound off") << u"sound"_s << u"storno"_s;
        QTest::addRow("sound file typed") << u"typed"_s << u"storno"_s;
        QTest::addRow("sound file browsed") << u"browsed"_s << u"storno"_s;
        QTest::addRow("language picked") << u"language"_s << u"storno"_s;
        QTest::addRow("everything, Esc") << u"all"_s << u"esc"_s;
        QTest::addRow("everything, close box") << u"all"_s << u"close box"_s;
    }
    void stornoPutsEverythingBack()
    {
        QFETCH(QString, edit);
        QFETCH(QString, close);
        // Gives the language list a second entry to pick.
        TestSupport::writeFile(m_fixture.filePath(u"English.lng"_s), "[x]\n");
        // Browsing answers "/s/new.wav" at once, so the browse row changes the file without
        // showing a dialog.
        OpenFileDialog::SetTestHook([](const QString &, const QString &) { return std::optional<QString>(u"/s/new.wav"_s); });
        // Tray icon and sound on, so the start-hidden box and the sound controls open enabled and
        // every row can change them.
        m_core->UseSettings({u"Slovensky"_s, false, true, false, false, true, false, true, u"/s/old.wav"_s});
        TSetBox box(*m_core, m_window);
        box.show();
        box.activateWindow();
        // Waits for focus on OK, so the Esc row's key reaches the dialog.
        QTRY_VERIFY(box.OKBtn->hasFocus());
        // Snapshots taken once the dialog has opened, the state that closing without OK must
        // restore.
        const SettingsRecord record = m_core->Settings();
        const SettingsRecord controls = box.SettingsFromControls();
        const int language = box.ComboBox1->currentIndex();

        const bool all = edit == u"all"_s;
        // True for the row's own edit, or for every edit in the "all" rows.
        const auto doing = [&](const char *name) { return all || edit == QLatin1String(name); };
        if (doing("stay on top"))
            box.CheckBox1->click();
        if (doing("tray icon"))
            box.CheckBox2->click();
        if (doing("start hidden"))
            box.CheckBox7->click();
        if (doing("autorun"))
            box.CheckBox3->click();
        if (doing("magnet"))
            box.CheckBox4->click();
        if (doing("undated"))
            box.CheckBox5->click();
        if (doing("typed"))
            box.Edit1->setText(u"typed.wav"_s);
        if (doing("browsed"))
            box.Button1->click();
        if (doing("sound"))
            box.CheckBox6->click();   // the sound goes off at once...
        if (doing("language")) {
            const int english = box.ComboBox1->findText(u"English"_s);
            box.ComboBox1->setCurrentIndex(english);
            emit box.ComboBox1->activated(english);   // ...and the language shows at once
        }
        // Guards each row: something must differ, in the controls or in the record, before
        // closing.
        QVERIFY(box.SettingsFromControls() != controls || m_core->Settings() != record);
        // An exit now writes what was in force when the dialog opened.
        QCOMPARE(m_core->SettingsInForce(), controls);

        // The three ways of closing without OK must behave the same.
        if (close == u"storno"_s)
            box.CancelBtn->click();
        else if (close == u"esc"_s)
            QTest::keyClick(&box, Qt::Key_Escape);
        else
            box.close();
        QVERIFY(!box.isVisible());
        QCOMPARE(box.result(), int(QDialog::Rejected));

        QCOMPARE(m_core->Settings(), record);
        QCOMPARE(box.SettingsFromControls(), controls);
        QCOMPARE(m_core->SettingsInForce(), controls);
        QCOMPARE(box.ComboBox1->currentIndex(), language);
        // The enabling rules are restored with the ticks, not left as the edits set them.
        QCOMPARE(box.CheckBox7->isEnabled(), controls.TrayIcon);
        QCOMPARE(box.Button1->isEnabled(), controls.AlarmSound);
        QCOMPARE(box.Edit1->text(), record.AlarmSoundFile);
        QCOMPARE(box.Edit1->toolTip(), record.AlarmSoundFile);
        // The file a browse picked is not remembered for the next browse.
        QCOMPARE(box.OpenDialog1.FileName, QString());
        // The language previewed is taken back; nothing else was applied.
        const QStringList languageShown{u"Language"_s, u"Language"_s};
        QCOMPARE(m_window.applied, doing("language") ? languageShown : QStringList());
        // Closing without OK never writes the settings file.
        QVERIFY(!QFile::exists(iniPath()));
    }

    void okKeepsTheEditsForTheNextStorno()
    {
        TSetBox box(*m_core, m_window);
        box.show();
        // Undated last and sound toggled, then accepted.
        box.CheckBox5->click();
        box.CheckBox6->click();
        box.OKBtn->click();
        QCOMPARE(box.result(), int(QDialog::Accepted));
        // Showing again opens a new session whose starting point is what OK accepted.
        box.show();
        box.CheckBox5->click();
        box.CancelBtn->click();
        // Storno puts back the accepted tick, not the one from before the first OK.
        QVERIFY(box.CheckBox5->isChecked());
        QCOMPARE(m_core->Settings().AlarmSound, false);
        QCOMPARE(m_core->SettingsInForce().NoTerminSortEnd, true);
        QVERIFY(settingsLines().contains(u"NoTerminSortEnd=1"_s));
    }

    void browseRemembersTheLastFile()
    {
        QStringList startedAt;
        std::optional<QString> answer = m_fixture.filePath(u"ring.wav"_s);
        OpenFileDialog::SetTestHook([&](const QString &fileName, const QString &filter) {
            startedAt << fileName;
            // QCOMPARE returns from the function it sits in, so it runs in a void lambda, not in
            // the hook that must return a value.
            [&] { QCOMPARE(filter, u"Wave Files (*.wav)"_s); }();
            return answer;
        });
        TSetBox box(*m_core, m_window);
        // The first browse starts from an empty name.
        box.Button1->click();
        QCOMPARE(m_core->Settings().AlarmSoundFile, m_fixture.filePath(u"ring.wav"_s));
        QCOMPARE(box.Edit1->text(), m_core->Settings().AlarmSoundFile);
        QCOMPARE(box.Edit1->toolTip(), m_core->Settings().AlarmSoundFile);

        answer.reset();   // cancelled: the record keeps its file and the box shows it
        box.Edit1->setText(u"typed.wav"_s);
        box.Button1->click();
        // After the cancelled browse the record holds the typed name, not ring.wav.
        QCOMPARE(m_core->Settings().AlarmSoundFile, u"typed.wav"_s);
        QCOMPARE(box.Edit1->text(), u"typed.wav"_s);
        // The second browse starts from the file the first one picked, not from the typed text.
        QCOMPARE(startedAt, (QStringList{QString(), m_fixture.filePath(u"ring.wav"_s)}));
    }

    void playButtonPlaysTheRecordsSound_data()
    {
        // A relative name plays from the program folder, an absolute one as given, and an empty
        // one makes no request.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("played");   // "%1": the program folder
        QTest::addColumn<int>("requests");
        QTest::addRow("beside the program") << u"chime.wav"_s << u"%1/chime.wav"_s << 1;
        QTest::addRow("absolute") << u"/nowhere/x.wav"_s << u"/nowhere/x.wav"_s << 1;
        QTest::addRow("empty plays nothing") << QString() << QString() << 0;
    }
    void playButtonPlaysTheRecordsSound()
    {
        QFETCH(QString, typed);
        QFETCH(QString, played);
        QFETCH(int, requests);
        // The file exists but holds no wave data, so playing it cannot succeed.
        TestSupport::writeFile(m_fixture.filePath(u"chime.wav"_s), "not a wave");
        TSetBox box(*m_core, m_window);
        box.Edit1->setText(typed);
        // Set up before the click, so a finished emitted at once is still counted.
        QSignalSpy ended(&box.WavePlayer2, &WavePlayer::finished);
        box.SpeedButton1->click();
        // "%1" is filled with the program folder, so "%1/chime.wav" becomes the folder followed by
        // "/chime.wav".
        QCOMPARE(box.WavePlayer2.FileName, played.contains(u'%') ? played.arg(m_fixture.folder()) : played);
        // Every request ends in `finished`, played or not (there may be no
        // sound server here).
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), requests, 10000);
        // Stopped so nothing still plays when the next row's dialog is built.
        box.WavePlayer2.Stop();
    }
};

QTEST_MAIN(TestSetBox)
#include "tst_setbox.moc"
