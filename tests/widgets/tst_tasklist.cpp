// The task list as it is drawn: colours and strike-out by due date, the bell
// kept in step with the done flag, the midnight repaint, and what the person
// changes in the list (ticks, texts typed in place) reaching the data file.
#include "testlib/Windows.h"
#include "support/ProgramFolder.h"
#include "app/TaskListView.h"
#include "app/Unit1.h"
#include "i18n/Texts.h"
#include "platform/Clock.h"
#include "platform/DateTexts.h"
#include "platform/FileLock.h"
#include "widgets/MessageBoxes.h"
#include "platform/TextCodec.h"
#include "testlib/TestSupport.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskModel.h"
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

using namespace TestSupport;

namespace {
const QDate Today(2024, 5, 17);

TaskRow dueTask(const QString &text, const QString &due = {}, bool done = false, qint32 image = TaskRow::NoAlarm)
{
    TaskRow r;
    r.Caption = TextCodec::encode(text);
    r.Checked = done;
    r.ImageIndex = image;
    r.SubItems = {TextCodec::encode(due), image == TaskRow::NoAlarm ? "" : "18.05.2024",
                  image == TaskRow::NoAlarm ? "" : "08:00:00"};
    return r;
}

QString dayText(int offset) { return DateTexts::DateToStr(Today.addDays(offset)); }

// The leftmost x of a pixel close to `colour` in the rectangle, or -1.
int leftmostNear(const QImage &image, const QRect &rect, const QColor &colour)
{
    for (int x = rect.left(); x <= rect.right(); ++x)
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) + qAbs(c.blue() - colour.blue()) < 60)
                return x;
        }
    return -1;
}

// Pixels of a row's first column close to `colour`.
int pixelsNear(const QImage &image, const QRect &rect, const QColor &colour)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) + qAbs(c.blue() - colour.blue()) < 60)
                ++n;
        }
    return n;
}
}

class TestTaskList : public QObject {
    Q_OBJECT

    TestWindows::ProgramFixture m_fixture;

    QString dataPath() const { return Core().DataFilePath(); }
    QList<TaskRow> fileRows() const { return TaskFile::Parse(readFile(dataPath())).rows; }

    // Paints the list now and lets the save that follows a paint run.
    void repaint()
    {
        Form1()->ListView1->viewport()->repaint();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    QImage grab()
    {
        return Form1()->ListView1->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The pointer resting on `pos` of a viewport.
    static void hover(QWidget *viewport, const QPoint &pos)
    {
        QHelpEvent event(QEvent::ToolTip, pos, viewport->mapToGlobal(pos));
        QCoreApplication::sendEvent(viewport, &event);
    }

    int errorBoxes() const { return m_fixture.boxesSaying(Texts::Builtin(TextId::Error)); }

    // The only row's text in the list's own editor (F2), replaced by `text`
    // and confirmed with Return; false when F2 opened no editor.
    [[nodiscard]] bool editInPlace(const QString &text)
    {
        Form1()->Tasks->replaceAll({dueTask(QStringLiteral("before"))});
        repaint();
        Form1()->ListView1->setFocus();
        Form1()->ListView1->setCurrentIndex(TestWindows::shownIndex(0, 0));
        QTest::keyClick(Form1()->ListView1, Qt::Key_F2);
        auto *editor = Form1()->ListView1->findChild<QLineEdit *>();
        if (!editor || !editor->isVisible())
            return false;
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        return true;
    }

    QRect textRect(int row)
    {
        const qreal dpr = Form1()->ListView1->viewport()->devicePixelRatioF();
        const QRect r = Form1()->ListView1->visualRect(TestWindows::shownIndex(row, 0));
        return QRect(QPoint(int(r.left() * dpr), int(r.top() * dpr)), QPoint(int(r.right() * dpr), int(r.bottom() * dpr)));
    }

private slots:
    void initTestCase()
    {
        m_fixture.clock.set(QDateTime(Today, QTime(10, 0)));
        TestWindows::startMainWindow();
        Form1()->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1()));
        Form1()->Timer1Timer();   // the list is drawn for today, as start-up leaves it
    }

    void cleanupTestCase()
    {
        TestWindows::destroyWindows();
    }

    void init()
    {
        TestWindows::failOnWarnings();
        m_fixture.clock.set(QDateTime(Today, QTime(10, 0)));
        m_fixture.boxes.clear();
    }

    void lookOfARow_data()
    {
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("strikeOut");
        struct Due {
            const char *name;
            QString text;
            QColor colour;
        };
        const Due dues[] = {{"no date", QString(), RowColours::Undated},
                            {"yesterday", dayText(-1), RowColours::Overdue},
                            {"today", dayText(0), RowColours::DueToday},
                            {"tomorrow", dayText(1), RowColours::Later},
                            {"no date text", QStringLiteral("2024-05-32"), RowColours::Undated},
                            {"date read two ways", QStringLiteral("05/04/2024"), RowColours::Undated},
                            {"yesterday, another region's form", QStringLiteral("2024-05-16"), RowColours::Overdue},
                            {"tomorrow, another region's form", QStringLiteral("05/18/2024"), RowColours::Later}};
        for (const Due &d : dues) {
            QTest::addRow("open, %s", d.name) << false << d.text << d.colour << false;
            QTest::addRow("done, %s", d.name) << true << d.text << RowColours::Done << true;
        }
    }
    void lookOfARow()
    {
        QFETCH(bool, done);
        QFETCH(QString, due);
        QFETCH(QColor, colour);
        QFETCH(bool, strikeOut);
        TaskModel model;
        model.appendRow(dueTask(QStringLiteral("x"), due, done));
        for (int col : {0, 1}) {
            QCOMPARE(model.data(model.index(0, col), Qt::ForegroundRole).value<QColor>(), colour);
            QCOMPARE(model.data(model.index(0, col), Qt::FontRole).value<QFont>().strikeOut(), strikeOut);
        }
    }

    void bellFollowsTheDoneFlag_data()
    {
        QTest::addColumn<bool>("done");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("done, yellow bell") << true << 0 << 1;
        QTest::newRow("done, grey bell") << true << 1 << 1;
        QTest::newRow("open, grey bell") << false << 1 << 0;
        QTest::newRow("open, yellow bell") << false << 0 << 0;
        QTest::newRow("done, no alarm") << true << -1 << -1;
        QTest::newRow("open, no alarm") << false << -1 << -1;
    }
    void bellFollowsTheDoneFlag()
    {
        QFETCH(bool, done);
        QFETCH(int, before);
        QFETCH(int, after);
        TaskModel model;
        model.appendRow(dueTask(QStringLiteral("x"), {}, done, before));
        model.PrepareRow(0);
        QCOMPARE(model.row(0).ImageIndex, after);
    }

    // The real list on screen: each row's text in its colour.
    void coloursOnScreen()
    {
        Form1()->Tasks->replaceAll({dueTask(QStringLiteral("Overdue task"), dayText(-1)),
                                  dueTask(QStringLiteral("Due today"), dayText(0)),
                                  dueTask(QStringLiteral("Due later"), dayText(3)),
                                  dueTask(QStringLiteral("Undated task")),
                                  dueTask(QStringLiteral("Finished one"), dayText(-1), true)});
        repaint();
        const QImage image = grab();
        // By their numbers, not the constants: a changed constant is a
        // changed look, and must fail here.
        const QColor expected[] = {QColor(255, 0, 0), QColor(0, 128, 0), QColor(0, 0, 238), QColor(0, 0, 0),
                                   QColor(128, 128, 128)};
        for (int row = 0; row < 5; ++row) {
            const QRect rect = textRect(row);
            QVERIFY2(pixelsNear(image, rect, expected[row]) > 10, qPrintable(QStringLiteral("row %1").arg(row)));
            for (int other = 0; other < 5; ++other)
                if (other != row && other != 3 && row != 3)   // black text edges come near grey and the others
                    QVERIFY2(pixelsNear(image, rect, expected[other]) < pixelsNear(image, rect, expected[row]),
                             qPrintable(QStringLiteral("row %1 against colour of row %2").arg(row).arg(other)));
        }
        QCOMPARE(image.pixelColor(image.width() - 2, image.height() - 2), QColor(255, 255, 192));
    }

    void midnightRecoloursWithoutInput()
    {
        Form1()->Tasks->replaceAll({dueTask(QStringLiteral("Tomorrow's task"), dayText(1))});
        m_fixture.clock.set(QDateTime(Today, QTime(23, 59, 59, 500)));
        Form1()->Timer1Timer();
        repaint();
        QVERIFY(pixelsNear(grab(), textRect(0), RowColours::Later) > 10);

        struct PaintCounter : QObject {
            int paints = 0;
            bool eventFilter(QObject *, QEvent *e) override
            {
                paints += e->type() == QEvent::Paint;
                return false;
            }
        } counter;
        Form1()->ListView1->viewport()->installEventFilter(&counter);
        QTest::qWait(1100);
        QCOMPARE(counter.paints, 0);   // the same day: Timer1 leaves the list alone
        m_fixture.clock.set(QDateTime(Today.addDays(1), QTime(0, 0, 0, 500)));
        // Timer1 runs on its own; within a second the list is painted anew.
        QTRY_VERIFY_WITH_TIMEOUT(counter.paints > 0, 1500);
        // The new day is taken as drawn: its next tick leaves the list alone.
        QCoreApplication::processEvents();
        counter.paints = 0;
        Form1()->Timer1Timer();
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 0);
        Form1()->ListView1->viewport()->removeEventFilter(&counter);
        QVERIFY(pixelsNear(grab(), textRect(0), RowColours::DueToday) > 10);
    }

    void ticksReachTheFile()
    {
        Form1()->Tasks->replaceAll({dueTask(QStringLiteral("With alarm"), {}, false, TaskRow::BellYellow),
                                  dueTask(QStringLiteral("Plain"))});
        repaint();
        QCOMPARE(fileRows().size(), 2);

        const QRect rect = Form1()->ListView1->visualRect(TestWindows::shownIndex(0, 0));
        const QPoint box(rect.left() + rect.height() / 2 + 2, rect.center().y());
        QTest::mouseClick(Form1()->ListView1->viewport(), Qt::LeftButton, {}, box);
        QTRY_VERIFY(fileRows().value(0).Checked);
        QCOMPARE(fileRows().value(0).ImageIndex, int(TaskRow::BellGrey));

        QTest::mouseClick(Form1()->ListView1->viewport(), Qt::LeftButton, {}, box);
        QTRY_VERIFY(!fileRows().value(0).Checked);
        QCOMPARE(fileRows().value(0).ImageIndex, int(TaskRow::BellYellow));
    }

    void inPlaceEditKeepsTheTextAsTyped()
    {
        QVERIFY2(editInPlace(QStringLiteral("  ľavý okraj  ")), "F2 opened no editor");
        QTRY_COMPARE(fileRows().value(0).Caption, QStringLiteral("  ľavý okraj  ").toUtf8());
    }

    // 30,000 "€" are 90,000 bytes: more than a task text may have. The
    // editor's refusal, and the row and the file keep the old text.
    void inPlaceEditRefusesATextTooLongForTheFile()
    {
        QVERIFY2(editInPlace(QString(30000, QChar(0x20AC))), "F2 opened no editor");
        QTRY_COMPARE(m_fixture.boxes.size(), 1);
        QCOMPARE(m_fixture.boxes.at(0).text, TaskTooLongText(TaskFile::MaxTextBytes));
        QCOMPARE(Form1()->Tasks->row(0).Caption, QByteArray("before"));
        repaint();
        QCOMPARE(fileRows().value(0).Caption, QByteArray("before"));
        QCOMPARE(errorBoxes(), 0);
    }

    void repaintWithoutChangeWritesNothing()
    {
        Form1()->Tasks->replaceAll({dueTask(QStringLiteral("steady"), dayText(2))});
        repaint();
        const QDateTime written = QFileInfo(dataPath()).lastModified();
        QTest::qWait(30);
        repaint();
        repaint();
        QCOMPARE(QFileInfo(dataPath()).lastModified(), written);

        // A file changed behind our back is written again.
        writeFile(dataPath(), TaskFile::Serialize({}));
        repaint();
        QCOMPARE(fileRows().size(), 1);
    }

    // Painting never raises: a due date that does not read is drawn as none,
    // with no box and no line in the error log however often it is drawn
    // (the start-up tells of it), and the other rows are drawn and saved.
    void unreadableDueDateIsDrawnQuietly()
    {
        QFile::remove(ProgramFolder() + QStringLiteral("error.log"));
        Form1()->Tasks->replaceAll({dueTask(QStringLiteral("odd date"), QStringLiteral("31.02.2024")),
                                  dueTask(QStringLiteral("fine"), dayText(0))});
        repaint();
        repaint();
        Form1()->Tasks->setData(Form1()->Tasks->index(1, 0), Qt::Checked, Qt::CheckStateRole);
        repaint();
        QCOMPARE(m_fixture.boxes.size(), 0);
        QCOMPARE(fileRows().size(), 2);
        QVERIFY(fileRows().value(1).Checked);
        QCOMPARE(fileRows().value(0).SubItems.value(TaskRow::Termin), QByteArray("31.02.2024"));
        QVERIFY(!QFile::exists(ProgramFolder() + QStringLiteral("error.log")));
        QVERIFY(pixelsNear(grab(), textRect(0), RowColours::Undated) > 10);
    }

    void failedSaveIsReportedOncePerKind()
    {
        Form1()->Tasks->replaceAll({dueTask(QStringLiteral("a"))});
        repaint();
        auto *other = new FileLock(dataPath(), FileLock::OpenExisting);   // another running copy holds the file
        Form1()->Tasks->setData(Form1()->Tasks->index(0, 0), Qt::Checked, Qt::CheckStateRole);
        repaint();
        repaint();
        QCOMPARE(errorBoxes(), 1);
        // Once the file is free again the change is written without another.
        delete other;
        QTRY_VERIFY_WITH_TIMEOUT(fileRows().value(0).Checked, 5000);
        QCOMPARE(errorBoxes(), 1);
    }

    // The bell keeps its yellow on a selected row (the style would tint it
    // with the highlight, to an olive close to the grey of a done task), and
    // rows with and without a bell start their texts at the same x.
    void bellsAndTextsOfSelectedAndPlainRows()
    {
        const QColor bellYellow(0xf6, 0xd3, 0x2d);
        Form1()->Tasks->replaceAll({dueTask(QStringLiteral("Wwww"), dayText(3), false, TaskRow::BellYellow),
                                  dueTask(QStringLiteral("Wwww"), dayText(3)),
                                  dueTask(QStringLiteral("Wwww"), dayText(3), false, TaskRow::BellYellow)});
        // The offscreen platform does not activate a window shown again.
        QApplication::setActiveWindow(Form1());
        Form1()->ListView1->setFocus();
        QTRY_VERIFY(Form1()->ListView1->hasFocus());
        Form1()->ListView1->selectRow(0);
        repaint();
        const QImage image = grab();
        const int plainBell = pixelsNear(image, textRect(2), bellYellow);
        QVERIFY(plainBell > 10);
        QVERIFY2(pixelsNear(image, textRect(0), bellYellow) >= plainBell * 9 / 10,
                 qPrintable(QStringLiteral("%1 yellow pixels selected, %2 not").arg(pixelsNear(image, textRect(0), bellYellow)).arg(plainBell)));

        const int withBell = leftmostNear(image, textRect(2), RowColours::Later);
        QVERIFY(withBell > 0);
        QCOMPARE(leftmostNear(image, textRect(1), RowColours::Later), withBell);
    }

    // Hovering anywhere on a row shows the model's tool tip for it: the
    // whole text, the due date under it; below the rows none shows.
    void hoveringARowShowsItsToolTip()
    {
        const QString text = QStringLiteral("Zavolať <i>ujovi</i>\r\nčíslo 0905 123 456");
        Form1()->Tasks->replaceAll({dueTask(text, dayText(3)), dueTask(QStringLiteral("druhá"))});
        repaint();
        QWidget *viewport = Form1()->ListView1->viewport();
        for (int column : {TaskModel::ColTask, TaskModel::ColTermin}) {
            QToolTip::hideText();
            QTRY_VERIFY(!QToolTip::isVisible());
            hover(viewport, Form1()->ListView1->visualRect(TestWindows::shownIndex(0, column)).center());
            QTRY_VERIFY(QToolTip::isVisible());
            QTextDocument document;
            document.setHtml(QToolTip::text());
            QCOMPARE(document.toPlainText(),
                     QStringLiteral("Zavolať <i>ujovi</i>\nčíslo 0905 123 456\nTermín: ") + dayText(3));
        }
        hover(viewport, QPoint(10, viewport->height() - 5));   // below the rows
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    // The tool tip is the model's, asked for through whatever model stands
    // between it and the list (a filter), and only when the pointer rests on
    // a row: drawing a thousand rows never makes one.
    void toolTipOnlyWhenAskedForThroughAnyModel()
    {
        struct CountingProxy : QIdentityProxyModel {
            mutable int toolTips = 0;
            QVariant data(const QModelIndex &index, int role) const override
            {
                toolTips += role == Qt::ToolTipRole;
                return QIdentityProxyModel::data(index, role);
            }
        };
        TaskModel model;
        for (int i = 0; i < 1000; ++i)
            model.appendRow(dueTask(QStringLiteral("úloha %1").arg(i), dayText(i % 5)));
        TaskListView list;
        list.setTaskModel(&model);
        CountingProxy proxy;
        proxy.setSourceModel(&model);
        list.setModel(&proxy);
        list.resize(TForm1::ClientWidth, 2000);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.viewport()->repaint();
        QCOMPARE(proxy.toolTips, 0);

        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        hover(list.viewport(), list.visualRect(proxy.index(2, TaskModel::ColTask)).center());
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), model.index(2, TaskModel::ColTask).data(Qt::ToolTipRole).toString());
        QVERIFY(proxy.toolTips > 0);
        QToolTip::hideText();
    }

    void listLooksAsDesigned()
    {
        TaskListView *list = Form1()->ListView1;
        QCOMPARE(list->header()->sectionSize(0), 235);
        QCOMPARE(list->header()->sectionSize(1), 70);
        QVERIFY(list->isColumnHidden(2) && list->isColumnHidden(3));
        QVERIFY(!list->header()->sectionsClickable());
        QCOMPARE(list->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Úloha"));
        QCOMPARE(list->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Termín"));
        QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(list->font().pointSize(), 8);
        QCOMPARE(Form1()->width(), TForm1::ClientWidth);
        QCOMPARE(list->geometry().top(), TForm1::ToolBarHeight);
        QCOMPARE(list->height(), Form1()->height() - TForm1::ToolBarHeight);
    }
};

QTEST_MAIN(TestTaskList)
#include "tst_tasklist.moc"
