// Finding tasks and hiding done ones in the main window: the filter field
// (Ctrl+F, the tool bar's last button), what its keys do, every command
// acting on the task chosen in the filtered list, and "hide done tasks" with
// the moment a just-ticked task stays, remembered in the settings file.
#include "testlib/Windows.h"
#include "app/FilterField.h"
#include "platform/TextCodec.h"
#include "settings/SettingsFile.h"
#include "tasks/RowTexts.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskFilterModel.h"
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;
using TestSupport::readFile;
using TestSupport::task;

namespace {
// Types `text` as a keyboard does, accented letters too (which
// QTest::keyClicks knows no keys for).
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
}

class TestFilter : public QObject {
    Q_OBJECT

    TestWindows::ProgramFixture m_fixture;

    // Five tasks in their sorted order (undated first); the fourth is done.
    void setRows()
    {
        Form1()->Tasks->replaceAll({task(u"Pošta"_s), task(u"Úloha pre šéfa"_s), task(u"Nákup mlieka"_s, u"10.05.2024"_s),
                                    task(u"Úloha do školy"_s, u"15.05.2024"_s, {}, {}, true),
                                    task(u"Zavolať Žofii"_s, u"20.05.2024"_s)});
        Core().SaveTasks();
    }

    // The task texts the list shows, top to bottom.
    static QStringList shownTexts()
    {
        QStringList out;
        const TaskFilterModel *shown = Form1()->Shown;
        for (int r = 0; r < shown->rowCount(); ++r)
            out << shown->index(r, TaskModel::ColTask).data(Qt::EditRole).toString();
        return out;
    }

    static QString selectedText()
    {
        const int row = Form1()->ListView1->selectedRow();
        return row < 0 ? QString() : RowTexts::Text(Form1()->Tasks->row(row));
    }

    // The data file's tasks as text, done ones marked "[x] ".
    QStringList fileTasks() const
    {
        QStringList out;
        for (const TaskRow &r : TaskFile::Parse(readFile(Core().DataFilePath())).rows)
            out << (r.Checked ? u"[x] "_s : QString()) + TextCodec::decode(r.Caption);
        return out;
    }

    // Ctrl+F from the list, `text` typed, then Down: the first task shown
    // is chosen and the list has the keys.
    void filterAndChoose(const QString &text)
    {
        Form1()->ListView1->setFocus();
        QTest::keyClick(Form1()->ListView1, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(Form1()->FilterEdit->isVisible());
        QTRY_VERIFY(Form1()->FilterEdit->hasFocus());
        typeText(Form1()->FilterEdit, text);
        QTest::keyClick(Form1()->FilterEdit, Qt::Key_Down);
        QVERIFY(Form1()->ListView1->hasFocus());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.isValid());
        m_fixture.clock.set(QDateTime(QDate(2024, 5, 15), QTime(9, 0)));
        TestWindows::startMainWindow();
        TestWindows::createDialogs();
        Form1()->show();
        QVERIFY(QTest::qWaitForWindowActive(Form1()));
    }

    void cleanupTestCase() { TestWindows::destroyWindows(); }

    void init()
    {
        TestWindows::failOnWarnings();
        Form1()->SetHideDone(false);
        Form1()->CloseFilter();
        setRows();
        m_fixture.boxes.clear();
        // The window shortcut (Ctrl+F) needs the window active; the
        // offscreen platform leaves a closed dialog the active one.
        QApplication::setActiveWindow(Form1());
        QTRY_COMPARE(QApplication::activeWindow(), Form1());
    }

    void buttonAtTheEndOfTheToolBar()
    {
        QCOMPARE(Form1()->ToolBar1->actions().last(), Form1()->ToolButtonFilter);
        QVERIFY(!Form1()->FilterEdit->isVisible());
        QTest::mouseClick(Form1()->ToolBar1->widgetForAction(Form1()->ToolButtonFilter), Qt::LeftButton);
        QVERIFY(Form1()->FilterEdit->isVisible());
        QTRY_VERIFY(Form1()->FilterEdit->hasFocus());
        // Above the list, the window's width.
        QVERIFY(Form1()->FilterEdit->geometry().bottom() < Form1()->ListView1->geometry().top());
        QCOMPARE(Form1()->FilterEdit->width(), Form1()->width());
        QCOMPARE(Form1()->FilterEdit->accessibleName(), u"Hľadaný text"_s);
        QCOMPARE(Form1()->ToolBar1->widgetForAction(Form1()->ToolButtonFilter)->accessibleName().isEmpty()
                         ? Form1()->ToolButtonFilter->text()
                         : Form1()->ToolBar1->widgetForAction(Form1()->ToolButtonFilter)->accessibleName(),
                 u"Hľadať v úlohách"_s);
    }

    // Typed as people type, without accents or in another case; the due date
    // matches too; the order stays.
    void typingFilters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("no accents") << u"ulo"_s << QStringList{u"Úloha pre šéfa"_s, u"Úloha do školy"_s};
        QTest::newRow("capitals and accents") << u"ŠÉF"_s << QStringList{u"Úloha pre šéfa"_s};
        QTest::newRow("Slovak letters plainly") << u"zofii"_s << QStringList{u"Zavolať Žofii"_s};
        QTest::newRow("due date") << u"05.2024"_s
                                  << QStringList{u"Nákup mlieka"_s, u"Úloha do školy"_s, u"Zavolať Žofii"_s};
        QTest::newRow("nothing") << u"xyz"_s << QStringList{};
    }
    void typingFilters()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        QTest::keyClick(Form1()->ListView1, Qt::Key_F, Qt::ControlModifier);
        typeText(Form1()->FilterEdit, typed);
        QCOMPARE(shownTexts(), shown);

        // Esc: all of them again, the field empty and gone, the list has the keys.
        QTest::keyClick(Form1()->FilterEdit, Qt::Key_Escape);
        QVERIFY(!Form1()->FilterEdit->isVisible());
        QVERIFY(Form1()->FilterEdit->text().isEmpty());
        QCOMPARE(shownTexts().size(), 5);
        QVERIFY(Form1()->ListView1->hasFocus());
    }

    void keysOnToTheList_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Down") << int(Qt::Key_Down);
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }
    void keysOnToTheList()
    {
        QFETCH(int, key);
        TestWindows::selectRow(0);
        QTest::keyClick(Form1()->ListView1, Qt::Key_F, Qt::ControlModifier);
        typeText(Form1()->FilterEdit, u"skol"_s);
        QTest::keyClick(Form1()->FilterEdit, Qt::Key(key));
        QVERIFY(Form1()->ListView1->hasFocus());
        QCOMPARE(selectedText(), u"Úloha do školy"_s);
        // The filter stays while the person works in the list.
        QVERIFY(Form1()->FilterEdit->isVisible());
        QCOMPARE(shownTexts(), QStringList{u"Úloha do školy"_s});
    }

    // Each command on the one task left by the filter: that task changes in
    // the data file, never the row at the same place in the whole list.
    void commandsActOnTheChosenTask_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("file");
        const QStringList others{u"Pošta"_s, u"Úloha pre šéfa"_s, u"Nákup mlieka"_s, u"[x] Úloha do školy"_s};
        QTest::newRow("delete (Del)") << u"delete"_s << others;
        QTest::newRow("edit (Ctrl+E)") << u"edit"_s << others + QStringList{u"Zavolať Žofke"_s};
        QTest::newRow("tick (Space)") << u"tick"_s << others + QStringList{u"[x] Zavolať Žofii"_s};
        QTest::newRow("tick (mouse)") << u"click"_s << others + QStringList{u"[x] Zavolať Žofii"_s};
        QTest::newRow("in place (F2)") << u"in place"_s << others + QStringList{u"Zavolať Žofke"_s};
    }
    void commandsActOnTheChosenTask()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, file);
        filterAndChoose(u"zofi"_s);
        QCOMPARE(selectedText(), u"Zavolať Žofii"_s);
        TaskListView *list = Form1()->ListView1;

        if (command == u"delete") {
            TestWindows::whileModal(DelBox(), [list] { QTest::keyClick(list, Qt::Key_Delete); }, [] {
                QVERIFY(DelBox()->Label2->toPlainText().endsWith(u"Zavolať Žofii"_s));
                DelBox()->OKBtn->click();
            });
        } else if (command == u"edit") {
            TestWindows::whileModal(NewBox(), [list] { QTest::keyClick(list, Qt::Key_E, Qt::ControlModifier); }, [] {
                QCOMPARE(NewBox()->Edit1->toPlainText(), u"Zavolať Žofii"_s);
                NewBox()->Edit1->setPlainText(u"Zavolať Žofke"_s);
                NewBox()->OKBtn->click();
            });
        } else if (command == u"tick") {
            QTest::keyClick(list, Qt::Key_Space);
        } else if (command == u"click") {
            const QModelIndex index = list->currentIndex().siblingAtColumn(TaskModel::ColTask);
            QStyleOptionViewItem option;
            option.initFrom(list);
            option.rect = list->visualRect(index);
            option.features |= QStyleOptionViewItem::HasCheckIndicator;
            const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
        } else if (command == u"in place") {
            QTest::keyClick(list, Qt::Key_F2);
            auto *editor = list->viewport()->findChild<QLineEdit *>();
            QVERIFY(editor && editor->isVisible());
            editor->setText(u"Zavolať Žofke"_s);
            QTest::keyClick(editor, Qt::Key_Return);
        }
        Core().SaveIfChanged();
        QTRY_COMPARE(fileTasks(), file);
        // A changed task stays where the person sees it, matching or not.
        if (command != u"delete")
            QCOMPARE(Form1()->Shown->rowCount(), 1);
    }

    // A task added while a filter that hides it is in force is shown: the
    // filter goes.
    void newTaskNeverHidden()
    {
        filterAndChoose(u"zofi"_s);
        TestWindows::whileModal(NewBox(), [] { QTest::keyClick(Form1()->ListView1, Qt::Key_N, Qt::ControlModifier); }, [] {
            NewBox()->Edit1->setPlainText(u"Kúpiť chlieb"_s);
            NewBox()->OKBtn->click();
        });
        QVERIFY(!Form1()->FilterEdit->isVisible());
        QCOMPARE(shownTexts().size(), 6);
        QCOMPARE(selectedText(), u"Kúpiť chlieb"_s);
    }

    // Hidden by either menu, both entries showing it; a task ticked stays a
    // moment, then goes.
    void hideDoneKeepsATickAMoment_data()
    {
        QTest::addColumn<bool>("fromTray");
        QTest::newRow("list menu") << false;
        QTest::newRow("tray menu") << true;
    }
    void hideDoneKeepsATickAMoment()
    {
        QFETCH(bool, fromTray);
        (fromTray ? Form1()->MenuTrayHideDone : Form1()->MenuHideDone)->trigger();
        QVERIFY(Form1()->MenuHideDone->isChecked());
        QVERIFY(Form1()->MenuTrayHideDone->isChecked());
        QVERIFY(Core().Settings().HideDone);
        QCOMPARE(shownTexts(), (QStringList{u"Pošta"_s, u"Úloha pre šéfa"_s, u"Nákup mlieka"_s, u"Zavolať Žofii"_s}));
        QCOMPARE(Form1()->MenuHideDone->text(), u"Skryť hotové úlohy"_s);

        TestWindows::selectRow(1);
        Form1()->ListView1->setFocus();
        Form1()->ListView1->setCurrentIndex(TestWindows::shownIndex(1));
        QTest::keyClick(Form1()->ListView1, Qt::Key_Space);
        QVERIFY(Form1()->Tasks->row(1).Checked);
        // Still there, for the time a misclick takes to undo.
        QCoreApplication::processEvents();
        QCOMPARE(shownTexts().size(), 4);
        QTimer *grace = Form1()->Shown->doneGraceTimer();
        QVERIFY(grace->isActive());
        QCOMPARE(grace->interval(), 3000);
        // The three seconds pass.
        grace->setInterval(0);
        grace->start();
        QTRY_COMPARE(shownTexts(), (QStringList{u"Pošta"_s, u"Nákup mlieka"_s, u"Zavolať Žofii"_s}));
        grace->setInterval(TaskFilterModel::DoneGraceMs);

        (fromTray ? Form1()->MenuTrayHideDone : Form1()->MenuHideDone)->trigger();
        QVERIFY(!Form1()->MenuHideDone->isChecked());
        QVERIFY(!Form1()->MenuTrayHideDone->isChecked());
        QCOMPARE(shownTexts().size(), 5);
    }

    // Written at the exit, read at the next start; the list starts hiding.
    void hideDoneRemembered()
    {
        Form1()->MenuHideDone->trigger();
        QVERIFY(Form1()->close());
        const QByteArray ini = readFile(Core().SettingsFilePath());
        QVERIFY2(ini.contains("\nHideDone=1\n"), ini.constData());

        TestWindows::destroyWindows();
        TestWindows::program() = std::make_unique<Program>();
        Form1()->FormCreate();
        TestWindows::createDialogs();
        QVERIFY(Form1()->MenuHideDone->isChecked());
        QVERIFY(Form1()->MenuTrayHideDone->isChecked());
        QCOMPARE(Form1()->Tasks->count(), 5);
        QCOMPARE(shownTexts().size(), 4);
        Form1()->show();
        QVERIFY(QTest::qWaitForWindowActive(Form1()));
    }
};

QTEST_MAIN(TestFilter)
#include "tst_filter.moc"
