// The order of the rows: by due date, undated rows first or last, equal
// rows keeping their order, and a failed sort leaving the rows alone.
#include "platform/DateTexts.h"
#include "platform/Errors.h"
#include "tasks/TaskModel.h"
#include "tasks/TaskOrder.h"
#include <QTest>
#include <algorithm>
#include <memory>

namespace {
// Builds a row whose due date is the first of three sub-items, stored as UTF-8.
TaskRow row(const char *caption, const QString &due, bool done = false)
{
    TaskRow r;
    r.Caption = caption;
    r.Checked = done;
    r.SubItems = {due.toUtf8(), "", ""};
    return r;
}

// Captions in the model's row order, to compare with the expected orders.
QStringList captions(const TaskModel &m)
{
    QStringList out;
    for (const TaskRow &r : m.rows())
        out << QString::fromUtf8(r.Caption);
    return out;
}
}

// Each *_data slot feeds rows to the slot of the same name through QFETCH.
class TestTaskOrder : public QObject {
    Q_OBJECT
private slots:
    void compareText_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("equal") << "2024.05.17" << "2024.05.17" << 0;
        QTest::newRow("earlier day") << "2024.05.16" << "2024.05.17" << -1;
        QTest::newRow("a-z folded") << "abc" << "ABC" << 0;
        // Only a-z are case-folded: á and Á stay different, and á compares greater.
        QTest::newRow("only a-z folded") << QStringLiteral("á") << QStringLiteral("Á") << 1;
        // A text that is the start of the other comes first.
        QTest::newRow("shorter first") << "2024" << "2024.01" << -1;
        // '/' has a higher code than '.', so the slash date is greater though its numbers are
        // equal.
        QTest::newRow("separator against dot") << "2100/01/01" << "2100.01.01" << 1;
    }
    void compareText()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const int r = TaskOrder::CompareText(a, b);
        // Only the sign of CompareText is checked, reduced to -1, 0 or 1.
        QCOMPARE((r > 0) - (r < 0), sign);
    }

    void sort_data()
    {
        QTest::addColumn<QByteArray>("dateFormat");
        QTest::addColumn<bool>("undatedLast");
        QTest::addColumn<QList<TaskRow>>("rows");
        QTest::addColumn<QStringList>("order");

        const QList<TaskRow> mixed = {row("later", "18.05.2024"), row("none1", ""), row("first", "16.05.2024"),
                                      row("none2", ""), row("today", "17.05.2024")};
        // Undated rows keep their input order, none1 before none2, ahead of all dated rows.
        QTest::newRow("undated first") << QByteArray("%d.%m.%Y") << false << mixed
                                       << QStringList{"none1", "none2", "first", "today", "later"};
        QTest::newRow("undated last") << QByteArray("%d.%m.%Y") << true << mixed
                                      << QStringList{"first", "today", "later", "none1", "none2"};

        for (const char *fmt : {"%m/%d/%Y", "%Y-%m-%d"}) {
            QList<TaskRow> rows;
            for (auto [name, date] : {std::pair{"c", QDate(2025, 1, 2)}, {"a", QDate(2024, 12, 31)}, {"b", QDate(2025, 1, 1)}}) {
                // setFormats makes DateToStr write each date in fmt; under %m/%d/%Y, plain text
                // order would be b (01/01), c (01/02), a (12/31), so the expected a, b, c shows
                // the rows are ordered by date.
                DateTexts::setFormats({fmt, "%H:%M:%S"});
                rows << row(name, DateTexts::DateToStr(date));
            }
            QTest::newRow(fmt) << QByteArray(fmt) << false << rows << QStringList{"a", "b", "c"};
        }

        const QList<TaskRow> far = {row("y2150", "01.06.2150"), row("none", ""), row("y1850", "01.06.1850"),
                                    row("y2000", "01.06.2000")};
        // An undated row takes a far date instead: when undated rows go last, 2150 still lies
        // beyond it; when they go first, 1850 still lies before it.
        QTest::newRow("2150 after undated when last") << QByteArray("%d.%m.%Y") << true << far
                                                      << QStringList{"y1850", "y2000", "none", "y2150"};
        QTest::newRow("1850 before undated when first") << QByteArray("%d.%m.%Y") << false << far
                                                        << QStringList{"y1850", "none", "y2000", "y2150"};

        // The done flag plays no part: "done" goes first by its earlier date.
        QTest::newRow("done row keeps its place by date")
            << QByteArray("%d.%m.%Y") << false
            << QList<TaskRow>{row("b", "02.01.2025"), row("done", "01.01.2025", true), row("c", "03.01.2025")}
            << QStringList{"done", "b", "c"};
        // z, a and m share 05.05.2025 and keep their input order after x.
        QTest::newRow("equal dates keep their order")
            << QByteArray("%d.%m.%Y") << false
            << QList<TaskRow>{row("z", "05.05.2025"), row("x", "01.01.2025"), row("a", "05.05.2025"), row("m", "05.05.2025")}
            << QStringList{"x", "z", "a", "m"};

        // A due date that does not read sorts as none, as it is shown; one
        // written under another region's settings sorts by its date.
        const QList<TaskRow> unreadable = {row("c", "03.01.2025"), row("bad", "31.02.2025"), row("a", "01.01.2025"),
                                           row("none", "")};
        // 31.02.2025 is no real day, so "bad" sorts with the undated rows, before "none" because
        // it came earlier.
        QTest::newRow("unreadable with the undated, first") << QByteArray("%d.%m.%Y") << false << unreadable
                                                            << QStringList{"bad", "none", "a", "c"};
        QTest::newRow("unreadable with the undated, last") << QByteArray("%d.%m.%Y") << true << unreadable
                                                           << QStringList{"a", "c", "bad", "none"};
        // Under %d.%m.%Y the ISO and US texts still read as 02.01.2025 and 31.12.2024, so they
        // sort by those dates.
        QTest::newRow("other regions' dates")
            << QByteArray("%d.%m.%Y") << false
            << QList<TaskRow>{row("c", "03.01.2025"), row("iso", "2025-01-02"), row("us", "12/31/2024")}
            << QStringList{"us", "iso", "c"};
    }
    void sort()
    {
        QFETCH(QByteArray, dateFormat);
        QFETCH(bool, undatedLast);
        QFETCH(QList<TaskRow>, rows);
        QFETCH(QStringList, order);
        // setFormats is a static call whose setting stays for the rest of the run, so each test
        // sets the format before filling the model.
        DateTexts::setFormats({dateFormat, "%H:%M:%S"});
        TaskModel model;
        model.replaceAll(rows);
        TaskOrder::SortRows(model, undatedLast);
        QCOMPARE(captions(model), order);
    }


    // The sort works on number keys; the order must be the one the row
    // comparison gives, down to the separator deciding a tie with the
    // sentinel's "1900.01.01" / "2100.01.01".
    void orderIsTheRowComparisons_data()
    {
        QTest::addColumn<QByteArray>("dateFormat");
        // Each format writes the same dates in a different text shape, so each shape meets the
        // sentinels.
        for (const char *fmt : {"%d.%m.%Y", "%Y-%m-%d", "%m/%d/%Y", "%Y.%m.%d"})
            QTest::newRow(fmt) << QByteArray(fmt);
    }
    void orderIsTheRowComparisons()
    {
        QFETCH(QByteArray, dateFormat);
        DateTexts::setFormats({dateFormat, "%H:%M:%S"});
        QList<TaskRow> rows;
        int n = 0;
        // n numbers the captions, so every row is distinct and the order of equal dates can be
        // checked.
        const auto add = [&](const QString &due) { rows << row(QByteArray::number(n++).constData(), due); };
        // Years on both sides of both sentinels, plus 999 and 2024, four days each: 32 dated rows,
        // then two empty and one unreadable due date, 35 in all.
        for (int year : {1899, 1900, 1901, 2099, 2100, 2101, 999, 2024})
            for (const QDate &d : {QDate(year, 1, 1), QDate(year, 1, 2), QDate(year, 6, 30), QDate(year, 12, 31)})
                add(DateTexts::DateToStr(d));
        add(QString());
        add(QStringLiteral("31.02.2025"));
        add(QString());
        // Interleaved, so that the sort has work to do.
        QList<TaskRow> shuffled;
        // Indices 0, 3, 6 …, then 1, 4, 7 …, then 2, 5, 8 … take each of the 35 rows once.
        for (int step : {0, 1, 2})
            for (qsizetype i = step; i < rows.size(); i += 3)
                shuffled << rows.at(i);
        for (bool undatedLast : {false, true}) {
            QList<TaskRow> expected = shuffled;
            // stable_sort with ListView1Compare gives the reference; SortRows must match it
            // exactly, equal rows included.
            std::stable_sort(expected.begin(), expected.end(), [&](const TaskRow &a, const TaskRow &b) {
                return TaskOrder::ListView1Compare(a, b, undatedLast) < 0;
            });
            TaskModel model;
            model.replaceAll(shuffled);
            TaskOrder::SortRows(model, undatedLast);
            QCOMPARE(model.rows(), expected);
        }
    }

    // One row added or given a new due date moves into place: the same rows
    // in the same order, ids with them, as a sort of them all would give.
    void placingOneRowIsAFullSort()
    {
        DateTexts::setFormats({"%d.%m.%Y", "%H:%M:%S"});
        // The dues hold duplicates, two empties and the unreadable 31.02.2025, so ties and undated
        // rows both occur.
        const QStringList dues = {"", "01.01.2025", "01.01.2025", "02.01.2025", "", "31.02.2025", "05.05.2025",
                                  "05.05.2025", "09.09.2099"};
        // Each move is first given to an appended row, then written into each existing row in
        // turn.
        const QStringList moves = {"", "01.01.2025", "31.12.2024", "05.05.2025", "06.05.2025", "01.01.2100",
                                   "31.02.2025"};
        // Each call builds a fresh, sorted model, so placed and sorted start identical.
        const auto ordered = [&](bool undatedLast) {
            QList<TaskRow> rows;
            for (qsizetype i = 0; i < dues.size(); ++i)
                rows << row(QByteArray::number(i).constData(), dues.at(i));
            auto model = std::make_unique<TaskModel>();
            model->replaceAll(rows);
            TaskOrder::SortRows(*model, undatedLast);
            return model;
        };
        // Ids are compared as well as rows, so each id must move with its row.
        const auto same = [](const TaskModel &placed, const TaskModel &sorted) {
            QCOMPARE(placed.rows(), sorted.rows());
            for (int i = 0; i < placed.count(); ++i)
                QCOMPARE(placed.id(i), sorted.id(i));
        };
        for (bool undatedLast : {false, true}) {
            for (const QString &due : moves) {
                auto placed = ordered(undatedLast);
                auto sorted = ordered(undatedLast);
                for (TaskModel *m : {placed.get(), sorted.get()})
                    m->appendRow(row("new", due));
                // Only the appended last row is moved; the rest were already in order.
                TaskOrder::PlaceRow(*placed, placed->count() - 1, undatedLast);
                TaskOrder::SortRows(*sorted, undatedLast);
                same(*placed, *sorted);
                // After PlaceRow the model counts itself as in order.
                QVERIFY(placed->inOrder(undatedLast));
                // Or put straight into its place.
                auto inserted = ordered(undatedLast);
                // PlaceOf gives the index at which a row not yet in the model belongs; it must
                // give one for each due tried here.
                const std::optional<int> at = TaskOrder::PlaceOf(*inserted, row("new", due), undatedLast);
                QVERIFY(at);
                inserted->insertRow(*at, row("new", due));
                same(*inserted, *sorted);

                for (int i = 0; i < int(dues.size()); ++i) {
                    auto placed = ordered(undatedLast);
                    auto sorted = ordered(undatedLast);
                    for (TaskModel *m : {placed.get(), sorted.get()}) {
                        QVERIFY(m->inOrder(undatedLast));
                        TaskRow r = m->row(i);
                        r.SubItems[TaskRow::Termin] = due.toUtf8();
                        m->setRow(i, r);
                    }
                    // Row i got the new due date in both models; one places just that row, the
                    // other sorts them all.
                    TaskOrder::PlaceRow(*placed, i, undatedLast);
                    TaskOrder::SortRows(*sorted, undatedLast);
                    same(*placed, *sorted);
                }
            }
        }
    }

    void anAddOrADueDateChangeBreaksTheKnownOrder()
    {
        DateTexts::setFormats({"%d.%m.%Y", "%H:%M:%S"});
        TaskModel model;
        model.replaceAll({row("a", "01.01.2025"), row("b", "02.01.2025")});
        // replaceAll leaves the order unknown, though a before b is already sorted.
        QVERIFY(!model.inOrder(false));
        TaskOrder::SortRows(model, false);
        QVERIFY(model.inOrder(false));
        // The known order is kept per undatedLast value: a sort with undated rows first says
        // nothing about undated last.
        QVERIFY(!model.inOrder(true));
        TaskRow r = model.row(0);
        r.Caption = "text only";
        r.Checked = true;
        model.setRow(0, r);
        model.removeTask(1);
        // Changing the text and the tick, and removing a row, keep the known order.
        QVERIFY(model.inOrder(false));
        r.SubItems[TaskRow::Termin] = "03.01.2025";
        model.setRow(0, r);
        // A new due date ends it.
        QVERIFY(!model.inOrder(false));
        TaskOrder::SortRows(model, false);
        model.appendRow(row("c", ""));
        // Appending a row ends it as well.
        QVERIFY(!model.inOrder(false));
    }
};

QTEST_GUILESS_MAIN(TestTaskOrder)
#include "tst_taskorder.moc"
