// Language files on the windows: every key reaches each of its targets and
// no other, a run without a file brings the built-in texts back, the texts
// no language changes stay, and a language picked in the open settings
// dialog shows at once, keeps the dialog in its place and goes with Storno.
#include "testlib/TestSupport.h"
#include "testlib/Windows.h"
#include "dialogs/Alarm.h"
#include "dialogs/Del.h"
#include "dialogs/New.h"
#include "i18n/Language.h"
#include "tasks/TaskModel.h"
#include "platform/IniFile.h"
#include "settings/SettingsFile.h"
#include "widgets/CheckGroupBox.h"
#include "widgets/MessageBoxes.h"
#include "app/TaskListView.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QToolBar>
#include "app/FilterField.h"
#include <QComboBox>
#include <QListWidget>
#include <QTest>
#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {
struct Target {
    TextId id;
    const char *name;
    std::function<QString()> text;
};

// Reads the header of one task list column from the main window's model, horizontal orientation,
// as a string; both column targets in the table go through it.
QString header(int column) { return Form1()->Tasks->headerData(column, Qt::Horizontal).toString(); }

// Every target a language file reaches, with the key that reaches it.
QList<Target> targets()
{
    using T = TextId;
    // Several keys reach more than one target, so the check runs per pair and not per key:
    // PopupNew sets MenuNew and MenuTrayNew, ButtonOk sets the OK button of four dialogs,
    // NewEditLabel sets a label and three accessible names. Each reader calls Form1() or the
    // dialog getter anew when it runs, so the list can be built at any time and read after the
    // windows are remade.
    return {
        {T::PopupNew, "MenuNew", [] { return Form1()->MenuNew->text(); }},
        {T::PopupNew, "MenuTrayNew", [] { return Form1()->MenuTrayNew->text(); }},
        {T::PopupEdit, "MenuEdit", [] { return Form1()->MenuEdit->text(); }},
        {T::PopupDel, "MenuDel", [] { return Form1()->MenuDel->text(); }},
        {T::PopupSet, "MenuSet", [] { return Form1()->MenuSet->text(); }},
        {T::PopupSet, "MenuTraySet", [] { return Form1()->MenuTraySet->text(); }},
        {T::PopupAbout, "MenuAbout", [] { return Form1()->MenuAbout->text(); }},
        {T::PopupAbout, "MenuTrayAbout", [] { return Form1()->MenuTrayAbout->text(); }},
        {T::PopupEnd, "MenuEnd", [] { return Form1()->MenuEnd->text(); }},
        {T::PopupEnd, "MenuTrayEnd", [] { return Form1()->MenuTrayEnd->text(); }},
        {T::ListViewTask, "column 0", [] { return header(TaskModel::ColTask); }},
        {T::ListViewTermin, "column 1", [] { return header(TaskModel::ColTermin); }},
        {T::ToolButtonNewHint, "ToolButton1", [] { return Form1()->ToolButton1->text(); }},
        {T::ToolButtonEditHint, "ToolButton2", [] { return Form1()->ToolButton2->text(); }},
        {T::ToolButtonDelHint, "ToolButton3", [] { return Form1()->ToolButton3->text(); }},
        {T::ToolButtonSetHint, "ToolButton5", [] { return Form1()->ToolButton5->text(); }},
        {T::ToolButtonAboutHint, "ToolButton7", [] { return Form1()->ToolButton7->text(); }},
        {T::ToolButtonEndHint, "ToolButton8", [] { return Form1()->ToolButton8->text(); }},
        {T::ButtonOk, "DelBox.OKBtn", [] { return DelBox()->OKBtn->text(); }},
        {T::ButtonOk, "NewBox.OKBtn", [] { return NewBox()->OKBtn->text(); }},
        {T::ButtonCancel, "DelBox.CancelBtn", [] { return DelBox()->CancelBtn->text(); }},
        {T::ButtonCancel, "NewBox.CancelBtn", [] { return NewBox()->CancelBtn->text(); }},
        {T::ButtonOk, "SetBox.OKBtn", [] { return SetBox()->OKBtn->text(); }},
        {T::ButtonCancel, "SetBox.CancelBtn", [] { return SetBox()->CancelBtn->text(); }},
        {T::NewEditLabel, "NewBox.Label1", [] { return NewBox()->Label1->text(); }},
        {T::GroupTermin, "NewBox.GroupBox1", [] { return NewBox()->GroupBox1->title(); }},
        {T::GroupTerminLabelDate, "NewBox.Label2", [] { return NewBox()->Label2->text(); }},
        {T::GroupAlarm, "NewBox.GroupBox2", [] { return NewBox()->GroupBox2->title(); }},
        {T::GroupAlarmLabelDate, "NewBox.Label3", [] { return NewBox()->Label3->text(); }},
        {T::GroupAlarmLabelTime, "NewBox.Label4", [] { return NewBox()->Label4->text(); }},
        {T::DelTitle, "DelBox caption", [] { return DelBox()->windowTitle(); }},
        {T::DelLabel, "DelBox.Label1", [] { return DelBox()->Label1->text(); }},
        {T::SettingsTitle, "SetBox caption", [] { return SetBox()->windowTitle(); }},
        {T::GroupApplication, "SetBox.GroupBox2", [] { return SetBox()->GroupBox2->title(); }},
        {T::CheckboxAutorun, "SetBox.CheckBox3", [] { return SetBox()->CheckBox3->text(); }},
        {T::CheckboxStayOnTop, "SetBox.CheckBox1", [] { return SetBox()->CheckBox1->text(); }},
        {T::CheckboxTrayIcon, "SetBox.CheckBox2", [] { return SetBox()->CheckBox2->text(); }},
        {T::CheckboxTrayIconStart, "SetBox.CheckBox7", [] { return SetBox()->CheckBox7->text(); }},
        {T::CheckboxScreenMagnet, "SetBox.CheckBox4", [] { return SetBox()->CheckBox4->text(); }},
        {T::CheckboxNoTerminSort, "SetBox.CheckBox5", [] { return SetBox()->CheckBox5->text(); }},
        {T::CheckboxAlarmSound, "SetBox.CheckBox6", [] { return SetBox()->CheckBox6->text(); }},
        {T::ButtonBrowseAlarmSound, "SetBox.Button1", [] { return SetBox()->Button1->text(); }},
        {T::GroupLocalization, "SetBox.GroupBox1", [] { return SetBox()->GroupBox1->title(); }},
        {T::LabelLanguage, "SetBox.Label1", [] { return SetBox()->Label1->text(); }},
        {T::AlarmTitle, "AlarmBox caption", [] { return AlarmBox()->windowTitle(); }},
        {T::GroupSnooze, "AlarmBox.GroupBox1", [] { return AlarmBox()->GroupBox1->title(); }},
        {T::ComboSnoozeMin, "AlarmBox unit 0", [] { return AlarmBox()->ComboBox1->itemText(0); }},
        {T::ComboSnoozeHour, "AlarmBox unit 1", [] { return AlarmBox()->ComboBox1->itemText(1); }},
        {T::ComboSnoozeDay, "AlarmBox unit 2", [] { return AlarmBox()->ComboBox1->itemText(2); }},
        {T::ComboSnoozeMonth, "AlarmBox unit 3", [] { return AlarmBox()->ComboBox1->itemText(3); }},
        {T::ComboSnoozeYear, "AlarmBox unit 4", [] { return AlarmBox()->ComboBox1->itemText(4); }},
        {T::ButtonSnooze, "AlarmBox.PosunBtn", [] { return AlarmBox()->PosunBtn->text(); }},
        {T::ButtonConfirm, "AlarmBox.PotvrdBtn", [] { return AlarmBox()->PotvrdBtn->text(); }},
        {T::NewEditLabel, "AlarmBox.Label2 name", [] { return AlarmBox()->Label2->accessibleName(); }},
        {T::NewEditLabel, "DelBox.Label2 name", [] { return DelBox()->Label2->accessibleName(); }},
        {T::NewEditLabel, "NewBox.Edit1 name", [] { return NewBox()->Edit1->accessibleName(); }},
        {T::ListViewName, "ListView1 name", [] { return Form1()->ListView1->accessibleName(); }},
        {T::ToolBarName, "ToolBar1 name", [] { return Form1()->ToolBar1->accessibleName(); }},
        {T::ListViewDone, "spoken done", [] { return Form1()->Tasks->speechTexts().Done; }},
        {T::ListViewDue, "spoken due", [] { return Form1()->Tasks->speechTexts().Due; }},
        {T::ListViewOverdue, "spoken overdue", [] { return Form1()->Tasks->speechTexts().Overdue; }},
        {T::ListViewDueToday, "spoken due today", [] { return Form1()->Tasks->speechTexts().DueToday; }},
        {T::ListViewAlarm, "spoken alarm", [] { return Form1()->Tasks->speechTexts().Alarm; }},
        {T::AlarmBadAmount, "AlarmBox.BadAmount", [] { return AlarmBox()->BadAmount->text(); }},
        {T::ToolTipDue, "tool tip due", [] { return Form1()->Tasks->toolTipTexts().Due; }},
        {T::ToolTipAlarm, "tool tip alarm", [] { return Form1()->Tasks->toolTipTexts().Alarm; }},
        {T::PopupUndo, "MenuUndo", [] { return Form1()->MenuUndo->text(); }},
        {T::PopupClearDone, "MenuClearDone", [] { return Form1()->MenuClearDone->text(); }},
        {T::ToolButtonFilterHint, "ToolButtonFilter", [] { return Form1()->ToolButtonFilter->text(); }},
        {T::ToolButtonFilterHint, "FilterEdit placeholder", [] { return Form1()->FilterEdit->placeholderText(); }},
        {T::FilterFieldName, "FilterEdit name", [] { return Form1()->FilterEdit->accessibleName(); }},
        {T::PopupHideDone, "MenuHideDone", [] { return Form1()->MenuHideDone->text(); }},
        {T::PopupHideDone, "MenuTrayHideDone", [] { return Form1()->MenuTrayHideDone->text(); }},
        {T::PopupExport, "MenuExport", [] { return Form1()->MenuExport->text(); }},
        {T::PopupExport, "MenuTrayExport", [] { return Form1()->MenuTrayExport->text(); }},
        {T::PopupImport, "MenuImport", [] { return Form1()->MenuImport->text(); }},
        {T::PopupImport, "MenuTrayImport", [] { return Form1()->MenuTrayImport->text(); }},
        {T::PopupSync, "MenuTraySync", [] { return Form1()->MenuTraySync->text(); }},
        {T::PopupSync, "SetBox.ButtonSync", [] { return SetBox()->ButtonSync->text(); }},
        {T::SyncTitle, "SyncBox caption", [] { return SyncBox()->windowTitle(); }},
        {T::SyncServerLabel, "SyncBox.LabelServer", [] { return SyncBox()->LabelServer->text(); }},
        {T::SyncUserLabel, "SyncBox.LabelUser", [] { return SyncBox()->LabelUser->text(); }},
        {T::SyncPasswordLabel, "SyncBox.LabelPassword", [] { return SyncBox()->LabelPassword->text(); }},
        {T::SyncFindLists, "SyncBox.ButtonFind", [] { return SyncBox()->ButtonFind->text(); }},
        {T::SyncListLabel, "SyncBox.LabelList", [] { return SyncBox()->LabelList->text(); }},
        {T::SyncListsName, "SyncBox.Lists name", [] { return SyncBox()->Lists->accessibleName(); }},
        {T::SyncNewListLabel, "SyncBox.LabelNewList", [] { return SyncBox()->LabelNewList->text(); }},
        {T::SyncCreateList, "SyncBox.ButtonCreate", [] { return SyncBox()->ButtonCreate->text(); }},
        {T::SyncIntervalLabel, "SyncBox.LabelInterval", [] { return SyncBox()->LabelInterval->text(); }},
        {T::SyncIntervalOff, "SyncBox interval 0", [] { return SyncBox()->ComboInterval->itemText(0); }},
        {T::SyncNow, "SyncBox.ButtonNow", [] { return SyncBox()->ButtonNow->text(); }},
        {T::SyncTurnOff, "SyncBox.ButtonOff", [] { return SyncBox()->ButtonOff->text(); }},
        {T::SyncStatusName, "SyncBox status name", [] { return SyncBox()->LabelLastSuccess->accessibleName(); }},
        {T::ButtonOk, "SyncBox.OKBtn", [] { return SyncBox()->OKBtn->text(); }},
        {T::ButtonCancel, "SyncBox.CancelBtn", [] { return SyncBox()->CancelBtn->text(); }},
    };
}

// The keys of the message texts: they reach no window's control but the
// boxes the windows show (the core's own test follows them); here they must
// leave every control alone.
bool isMessageText(TextId id)
{
    using T = TextId;
    // Built once, on the first call. A key listed here passes the "has a target" check without
    // one, and in the marked run no target expects its mark, so all controls must keep their
    // built-in texts.
    static const QList<TextId> messages{
        T::NewTitle, T::EditTitle, T::Error, T::NonSelectTask, T::ExitApp,
        T::DataFileMerged, T::DataFileKept, T::UnreadableDates, T::TaskGone, T::TaskGoneAdded,
        T::ClearDoneQuestion, T::UidFileKept,
        // the file dialogs' filter and the import's messages
        T::CalendarFileFilter, T::ImportDone, T::ImportTooMany,
        // sync: texts filled in with a number, a time or an error, what the
        // account dialog says while it works, the tray's tooltip, the
        // errors and the messages
        T::SyncIntervalMinutes, T::SyncLastSuccess, T::SyncNever, T::SyncLastError, T::SyncSearching,
        T::SyncRunning, T::SyncCreating, T::SyncInsecure, T::SyncBadAddress, T::SyncNoLists, T::SyncChooseList,
        T::SyncNoKeyring, T::SyncToolTipLast, T::SyncToolTipNever, T::SyncToolTipError, T::SyncErrOffline,
        T::SyncErrTimeout, T::SyncErrUnauthorized, T::SyncErrForbidden, T::SyncErrNotFound, T::SyncErrServer,
        T::SyncErrCertificate, T::SyncErrEmptied, T::SyncErrOther, T::SyncErrNoPassword, T::SyncErrNotSetUp,
        T::SyncMessage, T::SyncStale,
    };
    // The command line's texts are said in a terminal, not by a window.
    return messages.contains(id) || Texts::Entry(id).section == u"CommandLine";
}

// The texts no language changes, by where they stand.
QMap<QString, QString> unchangingTexts()
{
    // Keyed by where each text stands, so a failed QMap comparison names the entry that moved and
    // not only that something did.
    QMap<QString, QString> texts{
        {u"caption"_s, Form1()->windowTitle()},
        {u"MenuTrayEdit"_s, Form1()->MenuTrayEdit->text()},
        {u"MenuTrayDel"_s, Form1()->MenuTrayDel->text()},
        {u"AboutBox caption"_s, AboutBox()->windowTitle()},
    };
    // Every label and button of the about box counts as well. The child's address is part of the
    // key, so children with the same or an empty object name do not overwrite each other. The
    // addresses match between the before and after reads because the test never remakes the
    // windows in between.
    for (const QLabel *l : AboutBox()->findChildren<QLabel *>())
        texts.insert(u"AboutBox "_s + l->objectName() + QString::number(quintptr(l)), l->text());
    for (const QPushButton *b : AboutBox()->findChildren<QPushButton *>())
        texts.insert(u"AboutBox button "_s + QString::number(quintptr(b)), b->text());
    return texts;
}
}

// Each test and each data row runs on a fresh fixture: init rebuilds the main window and the
// dialogs, and cleanup destroys them. So no language, file or window state is carried from one row
// into the next.
class TestLanguageTexts : public QObject {
    Q_OBJECT

    TestWindows::ProgramFixture m_fixture;

    // Writes <language>.lng into the fixture's directory. apply then picks it by the same name,
    // without the extension.
    void writeLanguage(const QString &language, const QByteArray &bytes)
    {
        TestSupport::writeFile(m_fixture.filePath(language + u".lng"_s), bytes);
    }

    // Switches the program's language by name through the core. A name with no file, as "Nowhere"
    // below, is how the tests bring the built-in texts back.
    void apply(const QString &language) { Core().ChooseLanguage(language); }

private slots:
    void init()
    {
        // Any warning the program logs during the test fails it, so a bad key or a missing file
        // cannot pass quietly.
        TestWindows::failOnWarnings();
        // The fixture is reset first, so the main window and the dialogs built next read its fresh
        // state.
        m_fixture.startAfresh();
        TestWindows::startMainWindow();
        TestWindows::createDialogs();
    }

    void cleanup()
    {
        // Destroys the main window and the dialogs, so the next init builds them anew and the
        // language in force starts again from the fixture.
        TestWindows::destroyWindows();
    }

    void eachKeyReachesItsTargetsAndNoOther_data()
    {
        QTest::addColumn<int>("id");
        // One data row per key, from 0 up to TextId::Count. Each row is named section/key, so a
        // failure names the entry as it would stand in a language file.
        for (int i = 0; i < int(TextId::Count); ++i) {
            const TextEntry &e = Texts::Entry(TextId(i));
            QTest::addRow("%s/%s", qPrintable(e.section.toString()), qPrintable(e.key.toString())) << i;
        }
    }

    void eachKeyReachesItsTargetsAndNoOther()
    {
        QFETCH(int, id);
        const TextEntry &e = Texts::Entry(TextId(id));
        const QList<Target> all = targets();
        // A key with no target and no place among the message texts would pass the marked check
        // below without proving anything, because no target would be expected to change. This
        // guard makes the table cover every key.
        QVERIFY2(isMessageText(TextId(id)) || std::any_of(all.begin(), all.end(), [id](const Target &t) { return int(t.id) == id; }),
                 "the key has no target in the table");
        // The mark carries the key's own name, guillemets and a ř, so it is unique to this key. It
        // only matches if the file's non-ASCII UTF-8 is read back as written. Example: PopupNew
        // gives «PopupNew ř».
        const QString marked = u"«"_s + e.key.toString() + u" ř»"_s;
        // A file with one section header and one key, as "[section]\nkey=mark\n" in UTF-8. Every
        // other key is absent, so each of them must fall back to its built-in text.
        writeLanguage(u"Marked"_s, '[' + e.section.toUtf8() + "]\n" + e.key.toUtf8() + '=' + marked.toUtf8() + '\n');
        apply(u"Marked"_s);
        for (const Target &t : targets()) {
            // Targets of this key must show the mark and every other target its built-in text. A
            // key that also writes into a control of another key fails here, and the message names
            // that control and what it showed.
            const QString want = int(t.id) == id ? marked : Texts::Builtin(t.id);
            QVERIFY2(t.text() == want, qPrintable(QString::fromLatin1(t.name) + u": "_s + t.text()));
        }

        // A language without the file gives every built-in text again.
        apply(u"Nowhere"_s);
        // After a switch to a language with no file, every target must show its built-in text
        // again, the ones just marked included. So a language never leaves its texts behind.
        for (const Target &t : targets())
            QVERIFY2(t.text() == Texts::Builtin(t.id), qPrintable(QString::fromLatin1(t.name) + u": "_s + t.text()));
    }

    void aFileThatSetsEveryKeyLeavesTheUnchangingTexts()
    {
        // Starts from the built-in language, so that `before` holds the unchanging texts as they
        // stand without a file.
        apply(u"Nowhere"_s);
        const QMap<QString, QString> before = unchangingTexts();
        QMap<QByteArray, QByteArray> sections;
        // Gathers every key under its section, so each section header is written once and its keys
        // follow it. QMap orders the sections by name.
        for (int i = 0; i < int(TextId::Count); ++i) {
            const TextEntry &e = Texts::Entry(TextId(i));
            sections[e.section.toUtf8()] += e.key.toUtf8() + "=changed\n";
        }
        QByteArray file;
        for (auto it = sections.cbegin(); it != sections.cend(); ++it)
            file += '[' + it.key() + "]\n" + it.value();
        writeLanguage(u"All"_s, file);
        apply(u"All"_s);
        // Every target shows "changed", so each key in the table reached its controls from a file
        // that sets all keys at once.
        for (const Target &t : targets())
            QCOMPARE(t.text(), u"changed"_s);
        // Setting every key must leave the caption, the two tray entries and the about box exactly
        // as they were under the built-in language.
        QCOMPARE(unchangingTexts(), before);
    }

    void markupInAHintShowsAsItsCharacters()
    {
        // The new-task hint holds tags, and the edit hint is plain text for comparison.
        writeLanguage(u"Markup"_s, "[MainDialog]\nToolButtonNewHint=<b>x</b> <img src=y>\nToolButtonEditHint=Edit task\n");
        apply(u"Markup"_s);
        QTextDocument shown;
        // The tool tip is read back as rich text. Its plain text must equal the hint's literal
        // characters, so the tags show as typed and are never bold text or an image.
        shown.setHtml(Form1()->ToolButton1->toolTip());
        QCOMPARE(shown.toPlainText(), u"<b>x</b> <img src=y>"_s);
        // A plain hint becomes the tool tip exactly as it stands.
        QCOMPARE(Form1()->ToolButton2->toolTip(), u"Edit task"_s);
        // A later plain hint is a plain tool tip again.
        apply(u"Nowhere"_s);
        // After the markup language, the built-in hint must match exactly, so no escaping from the
        // earlier hint is left in the tool tip.
        QCOMPARE(Form1()->ToolButton1->toolTip(), Texts::Builtin(TextId::ToolButtonNewHint));
    }

    void pickingALanguageInTheOpenSettingsSwitchesAtOnce()
    {
        // Copies the two language files kept in i18n into the fixture's directory, under the same
        // names.
        for (const char *name : {"English.lng", "Česky.lng"}) {
            const QString file = QString::fromUtf8(name);
            QVERIFY(QFile::copy(TestSupport::fixture(u"../../i18n/"_s + file), m_fixture.filePath(file)));
        }
        // The list is gathered when the dialog is made: after the files came.
        TestWindows::destroyWindows();
        TestWindows::startMainWindow();
        TestWindows::createDialogs();
        // Both windows are shown, so the dialog has a real geometry to compare and isVisible tells
        // whether Storno closed it.
        Form1()->show();
        SetBox()->show();
        // The user's pick: the entry becomes current, then `activated` runs.
        const auto pick = [](const QString &language) {
            // findText gives -1 for a language the combo does not list. pick then changes nothing
            // and returns false, so a file that did not load fails at the QVERIFY and not at a
            // later comparison.
            const int i = SetBox()->ComboBox1->findText(language);
            if (i >= 0) {
                SetBox()->ComboBox1->setCurrentIndex(i);
                // setCurrentIndex alone does not emit activated, which Qt emits only for a user's
                // choice. The signal is therefore emitted by hand, after the index is set, as a
                // real pick would do it.
                emit SetBox()->ComboBox1->activated(i);
            }
            return i >= 0;
        };
        // Six texts from both windows, read anew on each call. One comparison then shows whether a
        // switch reached the open dialog and the main window alike.
        const auto shown = [] {
            return QStringList{SetBox()->windowTitle(),     SetBox()->OKBtn->text(),  SetBox()->CancelBtn->text(),
                               SetBox()->CheckBox3->text(), Form1()->MenuNew->text(), header(TaskModel::ColTask)};
        };

        // The dialog keeps its width and place through the switches.
        const QRect opened = SetBox()->geometry();
        QVERIFY(pick(u"English"_s));
        const QStringList english{u"Settings"_s, u"OK"_s, u"Cancel"_s, u"Start at login"_s, u"New..."_s, u"Task"_s};
        QCOMPARE(shown(), english);
        // The geometry must match exactly: new texts of another length must neither resize nor
        // move the open dialog.
        QCOMPARE(SetBox()->geometry(), opened);
        QVERIFY(pick(u"Česky"_s));
        const QStringList czech{u"Nastavení"_s, u"OK"_s, u"Zrušit"_s, u"Spouštět po přihlášení"_s, u"Nový..."_s, u"Úkol"_s};
        QCOMPARE(shown(), czech);
        QCOMPARE(SetBox()->geometry(), opened);
        QVERIFY(SetBox()->isVisible());

        // Storno puts back the language the dialog opened with, its texts too.
        SetBox()->CancelBtn->click();
        // Storno hides the dialog as well as putting the language back.
        QVERIFY(!SetBox()->isVisible());
        QCOMPARE(shown()[0], Texts::Builtin(TextId::SettingsTitle));
        QCOMPARE(Form1()->MenuNew->text(), Texts::Builtin(TextId::PopupNew));
        // The stored language must equal a default SettingsRecord's, the one in force when the
        // dialog opened, and not the last pick.
        QCOMPARE(Core().Settings().Language, SettingsRecord().Language);

        // OK keeps a pick; a later Storno goes back to it.
        SetBox()->show();
        // On reopening, the combo shows the built-in language's name again, in step with the
        // setting Storno restored.
        QCOMPARE(SetBox()->ComboBox1->currentText(), Language::BuiltinName);
        QVERIFY(pick(u"English"_s));
        // OK keeps English. The Storno after the Česky pick then returns to English, the language
        // in force when the dialog opened, and not to the built-in one.
        SetBox()->OKBtn->click();
        SetBox()->show();
        QVERIFY(pick(u"Česky"_s));
        SetBox()->CancelBtn->click();
        QCOMPARE(shown(), english);
        QCOMPARE(Core().Settings().Language, u"English"_s);
        QCOMPARE(SetBox()->ComboBox1->currentText(), u"English"_s);

        // The exit writes the language in force, picked in a dialog still open or not.
        SetBox()->show();
        QVERIFY(pick(u"Česky"_s));
        // The hook answers any message box with Ok, so no question can hold the close back. It is
        // cleared right after, so it does not reach past this step.
        MessageBoxes::SetTestHook([](const MessageBoxes::Request &) { return MessageBoxes::Result::Ok; });
        // close returns whether the main window accepted closing. It runs while the Česky pick is
        // still open in the dialog.
        const bool closed = Form1()->close();
        MessageBoxes::SetTestHook({});
        QVERIFY(closed);
        const IniFile written(m_fixture.filePath(SettingsFile::FileName));
        // The written language is English, the one last kept with OK, not the Česky picked in the
        // dialog still open. The "unwritten" default would show that the key was never saved.
        QCOMPARE(written.ReadString(SettingsFile::SectionSettings, SettingsFile::KeyLanguage, u"unwritten"_s), u"English"_s);
    }
};

// QTEST_MAIN creates the application object and runs each private slot in order, with init and
// cleanup around every test function.
QTEST_MAIN(TestLanguageTexts)
#include "tst_languagetexts.moc"
