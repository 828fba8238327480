#include "tasks/TaskFilterModel.h"
#include "tasks/RowTexts.h"
#include "tasks/TaskFilter.h"
#include "tasks/TaskModel.h"
#include <QTimer>

TaskFilterModel::TaskFilterModel(TaskModel &tasks, QObject *parent)
    : QSortFilterProxyModel(parent), m_tasks(tasks), m_graceTimer(new QTimer(this))
{
    m_graceTimer->setSingleShot(true);
    m_graceTimer->setInterval(DoneGraceMs);
    connect(m_graceTimer, &QTimer::timeout, this, [this] {
        m_grace.clear();
        if (m_hideDone)
            invalidate();
    });

    // Connected before the source is set, so that these run before the
    // proxy's own handlers look at the changed rows again.
    connect(&tasks, &QAbstractItemModel::dataChanged, this, &TaskFilterModel::sourceDataChanging);
    connect(&tasks, &QAbstractItemModel::rowsAboutToBeRemoved, this, &TaskFilterModel::sourceRowsGoing);
    connect(&tasks, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // Every row gets a new id: nothing kept names any of them.
        m_folded.clear();
        m_pinned.clear();
        m_grace.clear();
    });
    setSourceModel(&tasks);
    // The rows keep the order the task rows have.
    setDynamicSortFilter(true);
}

void TaskFilterModel::setFilterText(const QString &text)
{
    m_filterText = text;
    const QString needle = TaskFilter::Fold(text);
    if (needle == m_needle)
        return;
    m_needle = needle;
    m_pinned.clear();
    // A layout change, not the proxy's row by row removals and insertions,
    // which cost seconds when most of a long list comes or goes.
    invalidate();
}

void TaskFilterModel::beginFilter()
{
    m_folded.reserve(m_tasks.count());
    for (int row = 0; row < m_tasks.count(); ++row)
        folded(row);
}

void TaskFilterModel::endFilter()
{
    setFilterText(QString());
    m_folded = {};
}

void TaskFilterModel::setHideDone(bool hide)
{
    if (hide == m_hideDone)
        return;
    m_hideDone = hide;
    m_grace.clear();
    m_graceTimer->stop();
    invalidate();
}

TaskId TaskFilterModel::taskAt(const QModelIndex &shown) const
{
    const QModelIndex source = mapToSource(shown);
    return source.isValid() ? m_tasks.id(source.row()) : NoTask;
}

QModelIndex TaskFilterModel::indexOfTask(TaskId id, int column) const
{
    const int row = m_tasks.indexOf(id);
    if (row < 0)
        return {};
    return mapFromSource(m_tasks.index(row, column));
}

bool TaskFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (sourceParent.isValid())
        return false;
    if (m_hideDone && m_tasks.row(sourceRow).Checked && !m_grace.contains(m_tasks.id(sourceRow)))
        return false;
    if (m_needle.isEmpty())
        return true;
    return folded(sourceRow).contains(m_needle) || m_pinned.contains(m_tasks.id(sourceRow));
}

const QString &TaskFilterModel::folded(int sourceRow) const
{
    const TaskId id = m_tasks.id(sourceRow);
    auto found = m_folded.find(id);
    if (found == m_folded.end()) {
        const TaskRow &row = m_tasks.row(sourceRow);
        found = m_folded.insert(id, TaskFilter::FoldRow(RowTexts::Text(row), RowTexts::DueText(row)));
    }
    return *found;
}

void TaskFilterModel::sourceDataChanging(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                         const QList<int> &roles)
{
    // New words for the screen reader change no text and no done mark.
    if (!roles.isEmpty() && !roles.contains(Qt::DisplayRole) && !roles.contains(Qt::EditRole)
        && !roles.contains(Qt::CheckStateRole))
        return;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const TaskId id = m_tasks.id(row);
        m_folded.remove(id);
        if (!mapFromSource(m_tasks.index(row, 0)).isValid())
            continue;
        if (!m_needle.isEmpty())
            m_pinned.insert(id);
        // Just ticked where the person sees it: it stays a moment.
        if (m_hideDone && m_tasks.row(row).Checked) {
            m_grace.insert(id);
            m_graceTimer->start();
        }
    }
}

void TaskFilterModel::sourceRowsGoing(const QModelIndex &, int first, int last)
{
    for (int row = first; row <= last; ++row) {
        m_folded.remove(m_tasks.id(row));
        m_pinned.remove(m_tasks.id(row));
        m_grace.remove(m_tasks.id(row));
    }
}
