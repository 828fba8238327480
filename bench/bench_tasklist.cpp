// The main window's task list at 10 and at 65,535 rows: sorting, start-up to
// the first painted list, a repaint with nothing changed (which must write
// nothing), a repaint after one tick (one save) and a key press in the
// filter field (the list filtered and painted). Prints medians; never fails
// because a figure is high.
//
// Usage: bench_tasklist [runs]   (default 15; start-ups at 65,535 rows: 5)
#include "app/Application.h"
#include "app/FilterField.h"
#include "app/Program.h"
#include "app/TaskListView.h"
#include "app/Unit1.h"
#include "settings/SettingsFile.h"
#include "testlib/FakeClock.h"
#include "testlib/TestSupport.h"
#include "platform/DateTexts.h"
#include "widgets/MessageBoxes.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskModel.h"
#include "tasks/TaskFilterModel.h"
#include "tasks/TaskOrder.h"
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include "BenchRows.h"
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <sys/stat.h>
#include <vector>

namespace {


double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

struct Figures {
    double median = 0, best = 0;
};

Figures summarise(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front()};
}

void fail(const char *what)
{
    std::fprintf(stderr, "bench_tasklist: %s\n", what);
    std::exit(2);
}

// What identifies the file on disk: a save replaces it (new inode) and
// changes its time.
struct FileStamp {
    ino_t inode = 0;
    off_t size = -1;
    timespec mtime{};
    bool operator==(const FileStamp &o) const
    {
        return inode == o.inode && size == o.size && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

FileStamp stamp(const QString &path)
{
    struct stat st {};
    FileStamp s;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        s.inode = st.st_ino;
        s.size = st.st_size;
        s.mtime = st.st_mtim;
    }
    return s;
}

// Watches the list of the current Form1: when a paint of its viewport ends
// and when the after-paint handler (the save check) has run.
class PaintProbe : public QObject {
public:
    explicit PaintProbe(TaskListView *view) : m_view(view)
    {
        view->viewport()->installEventFilter(this);
        // Connected after the window's own handler, so this runs once the
        // save check is done.
        connect(view, &TaskListView::rowsPainted, this, [this] {
            ++afterPaints;
            afterPaintDone.start();
        });
    }

    int afterPaints = 0;
    QElapsedTimer paintEnded;      // restarted when a paint event has returned
    QElapsedTimer afterPaintDone;  // restarted when the after-paint handling has returned

    // Processes events until the after-paint handling of a paint has run.
    void waitForAfterPaint(int before)
    {
        QElapsedTimer guard;
        guard.start();
        while (afterPaints == before) {
            QCoreApplication::processEvents();
            if (guard.elapsed() > 60000)
                fail("no paint within a minute");
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_view->viewport() && event->type() == QEvent::Paint) {
            // Posted before the paint posts its own after-paint call, so it
            // runs first: right after the paint event returns.
            QMetaObject::invokeMethod(this, [this] { paintEnded.start(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    TaskListView *m_view;
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        fail("cannot write the data file");
}

void drain()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

struct SizeFigures {
    int rows = 0;
    Figures sortShuffled, sortSorted, startUp, firstSave, repaintSame, repaintSamePaint, tickTotal, tickSave;
    Figures filterOpen, filterFirstKey, filterKey;
    int filterShown = 0;
    int writesNoChange = 0, writesTick = 0, ticks = 0;
    int visibleRows = 0;
};

SizeFigures benchSize(int rowCount, int runs, int startRuns)
{
    SizeFigures out;
    out.rows = rowCount;
    QTemporaryDir dir;
    if (!dir.isValid())
        fail("no temporary folder");
    const TestSupport::ProgramFolderForTest folder(dir.path() + QLatin1Char('/'));
    const QString dataPath = dir.filePath(TaskFile::FileName);

    // Sorting: the rows as generated (no order) and as the program keeps
    // them (already sorted, as every file it wrote).
    const QList<TaskRow> shuffled = BenchRows::typicalRows(rowCount);
    QList<TaskRow> sorted;
    {
        TaskModel model;
        std::vector<double> a, b;
        for (int i = 0; i < runs; ++i) {
            model.replaceAll(shuffled);
            QElapsedTimer t;
            t.start();
            TaskOrder::SortRows(model, SettingsRecord().NoTerminSortEnd);
            a.push_back(msSince(t));
            t.start();
            TaskOrder::SortRows(model, SettingsRecord().NoTerminSortEnd);
            b.push_back(msSince(t));
        }
        out.sortShuffled = summarise(a);
        out.sortSorted = summarise(b);
        sorted = model.rows();
    }
    const QByteArray fileBytes = TaskFile::Serialize(sorted);

    // Start-up: the file as the program left it; the window is new each run.
    std::vector<double> startUp, firstSave;
    std::unique_ptr<Program> program;
    for (int i = 0; i < startRuns; ++i) {
        writeFile(dataPath, fileBytes);
        drain();
        QElapsedTimer t;
        t.start();
        program = std::make_unique<Program>();
        PaintProbe probe(program->Form1->ListView1);
        program->Form1->FormCreate();
        program->Form1->show();
        probe.waitForAfterPaint(0);
        startUp.push_back(double(t.nsecsElapsed() - probe.paintEnded.nsecsElapsed()) / 1e6);
        firstSave.push_back(double(probe.paintEnded.nsecsElapsed() - probe.afterPaintDone.nsecsElapsed()) / 1e6);
        if (program->Form1->Tasks->count() != rowCount)
            fail("the window does not show every row");
        drain();
        if (i + 1 < startRuns)
            program.reset();
    }
    out.startUp = summarise(startUp);
    out.firstSave = summarise(firstSave);

    // Repaints of the last window.
    PaintProbe probe(program->Form1->ListView1);
    TaskListView *view = program->Form1->ListView1;
    out.visibleRows = 0;
    for (int r = 0; r < rowCount && view->visualRect(program->Form1->Shown->index(r, 0)).top() < view->viewport()->height(); ++r)
        ++out.visibleRows;
    drain();

    std::vector<double> same, samePaint;
    for (int i = 0; i < runs; ++i) {
        const FileStamp before = stamp(dataPath);
        const int n = probe.afterPaints;
        QElapsedTimer t;
        t.start();
        view->viewport()->repaint();
        const double paint = msSince(t);
        probe.waitForAfterPaint(n);
        same.push_back(msSince(t));
        samePaint.push_back(paint);
        if (!(stamp(dataPath) == before))
            ++out.writesNoChange;
    }
    out.repaintSame = summarise(same);
    out.repaintSamePaint = summarise(samePaint);

    std::vector<double> tick, tickSave;
    const QModelIndex first = program->Form1->Shown->index(0, TaskModel::ColTask);
    for (int i = 0; i < runs; ++i) {
        drain();
        const FileStamp before = stamp(dataPath);
        const int n = probe.afterPaints;
        const bool checked = program->Form1->Tasks->row(0).Checked;
        QElapsedTimer t;
        t.start();
        program->Form1->Tasks->setData(first, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        view->viewport()->repaint();
        probe.waitForAfterPaint(n);
        tick.push_back(msSince(t));
        tickSave.push_back(double(probe.paintEnded.nsecsElapsed() - probe.afterPaintDone.nsecsElapsed()) / 1e6);
        ++out.ticks;
        if (!(stamp(dataPath) == before))
            ++out.writesTick;
    }
    out.tickTotal = summarise(tick);
    out.tickSave = summarise(tickSave);
    drain();

    {
        QFile f(dataPath);
        if (!f.open(QIODevice::ReadOnly) || TaskFile::Parse(f.readAll()).rows != program->Form1->Tasks->rows())
            fail("the file does not hold the rows shown");
    }

    // The filter field: opened (Ctrl+F, which folds every row's texts once),
    // then a word typed letter by letter without its accents ("zilina"
    // finds "Žilina") and taken back; each from the key to the list painted.
    std::vector<double> opens, firstKey, key;
    for (int i = 0; i < runs; ++i) {
        drain();
        int n = probe.afterPaints;
        QElapsedTimer t;
        t.start();
        program->Form1->ShowFilter();
        view->viewport()->repaint();
        probe.waitForAfterPaint(n);
        opens.push_back(msSince(t));
        const QString word = QStringLiteral("zilina");
        for (int typed = 1; typed <= 2 * int(word.size()); ++typed) {
            drain();
            n = probe.afterPaints;
            t.start();
            if (typed <= word.size())
                program->Form1->FilterEdit->insert(word.at(typed - 1));
            else
                program->Form1->FilterEdit->backspace();
            view->viewport()->repaint();
            probe.waitForAfterPaint(n);
            (typed == 1 ? firstKey : key).push_back(msSince(t));
            if (typed == word.size())
                out.filterShown = program->Form1->Shown->rowCount();
        }
        program->Form1->CloseFilter();
    }
    out.filterOpen = summarise(opens);
    out.filterFirstKey = summarise(firstKey);
    out.filterKey = summarise(key);

    program.reset();
    return out;
}

void row(const char *name, const Figures &a, const Figures &b)
{
    std::printf("  %-46s %9.3f %9.3f   %10.3f %9.3f\n", name, a.median, a.best, b.median, b.best);
}

}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const int runs = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 15;

    DateTexts::Formats formats;
    formats.dateFormat = "%d.%m.%Y";
    formats.timeFormat = "%H:%M:%S";
    DateTexts::setFormats(formats);
    FakeClock clock;
    clock.set(QDateTime(QDate(2025, 6, 15), QTime(9, 0)));
    int boxes = 0;
    MessageBoxes::SetTestHook([&](const MessageBoxes::Request &r) {
        ++boxes;
        std::fprintf(stderr, "bench_tasklist: message box: %s\n", qPrintable(r.text));
        return MessageBoxes::Result::Ok;
    });

    const SizeFigures small = benchSize(10, runs, runs);
    const SizeFigures large = benchSize(TaskFile::MaxRows, runs, qMax(3, runs / 3));

    std::printf("bench_tasklist (%s): medians and bests in ms; %d runs (start-ups at %d rows: %d)\n",
                qPrintable(QGuiApplication::platformName()), runs, large.rows, qMax(3, runs / 3));
    std::printf("  %-46s %9s %9s   %10s %9s\n", "", "10 rows", "best", "65535 rows", "best");
    row("SortRows, rows in no order", small.sortShuffled, large.sortShuffled);
    row("SortRows, rows already sorted", small.sortSorted, large.sortSorted);
    row("start-up: FormCreate + show + first paint", small.startUp, large.startUp);
    row("  then the first after-paint save", small.firstSave, large.firstSave);
    row("repaint, nothing changed (paint + check)", small.repaintSame, large.repaintSame);
    row("  of which the paint", small.repaintSamePaint, large.repaintSamePaint);
    row("repaint after one tick (paint + save)", small.tickTotal, large.tickTotal);
    row("  of which the save", small.tickSave, large.tickSave);
    row("filter field opens (folds every row + paint)", small.filterOpen, large.filterOpen);
    row("  its first key press (filter + paint)", small.filterFirstKey, large.filterFirstKey);
    row("  later key presses, backspaces too", small.filterKey, large.filterKey);
    std::printf("  rows in view: %d and %d\n", small.visibleRows, large.visibleRows);
    std::printf("  rows matching \"zilina\": %d of %d and %d of %d\n", small.filterShown, small.rows,
                large.filterShown, large.rows);
    std::printf("  repaint with nothing changed, 65535 rows / 10 rows: %.2fx (best %.2fx)\n",
                large.repaintSame.median / small.repaintSame.median, large.repaintSame.best / small.repaintSame.best);
    std::printf("  writes: %d (after %d repaints with nothing changed at 10 rows and %d at 65535 rows)\n",
                small.writesNoChange + large.writesNoChange, runs, runs);
    std::printf("  saves after a tick: %d of %d ticks (10 rows), %d of %d (65535 rows)\n", small.writesTick,
                small.ticks, large.writesTick, large.ticks);
    // Rows of the summary table tools/bench prints: figure, value, floor, unit, goal.
    std::printf("@|repaint, 10 rows, nothing changed (offscreen)|%.3f||ms|\n", small.repaintSame.median);
    std::printf("@|repaint, 65,535 rows, nothing changed (offscreen)|%.3f|%.3f|ms|floor: 10 rows\n",
                large.repaintSame.median, small.repaintSame.median);
    std::printf("@|repaint after a tick, 65,535 rows (paint + save)|%.3f|%.3f|ms|floor: 10 rows\n",
                large.tickTotal.median, small.tickTotal.median);
    std::printf("@|filter field opens, 65,535 rows (folds every row)|%.3f||ms|\n", large.filterOpen.median);
    std::printf("@|filter key press, 65,535 rows, first|%.3f||ms|&le; 50\n", large.filterFirstKey.median);
    std::printf("@|filter key press, 65,535 rows, later keys|%.3f||ms|&le; 50\n", large.filterKey.median);
    if (boxes)
        std::printf("  WARNING: %d message box(es) came up; the figures include failures\n", boxes);
    std::fflush(stdout);
    MessageBoxes::SetTestHook({});
    return 0;
}
