#include "app/TaskListView.h"
#include "app/TaskListAccessible.h"
#include "platform/Clock.h"
#include "tasks/RowTexts.h"
#include "i18n/Texts.h"
#include "platform/TextCodec.h"
#include "tasks/TaskFile.h"
#include "widgets/Accessible.h"
#include "widgets/MessageBoxes.h"
#include "tasks/TaskModel.h"
#include <QAbstractProxyModel>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {
// The highlight of the selected row: pale, on the first column only, with the
// row's own text colour on it, so a selected row shows its colour too.
const QColor SelectionColour{204, 228, 247};

class TaskItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() != TaskModel::ColTask)
            option->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        // A row without a bell keeps the bell's room, so that every task
        // text starts at the same x.
        if (index.column() == TaskModel::ColTask)
            option->features |= QStyleOptionViewItem::HasDecoration;
        const QColor text = option->palette.color(QPalette::Text);
        option->palette.setColor(QPalette::HighlightedText, text);
        option->palette.setColor(QPalette::Active, QPalette::Highlight, SelectionColour);
    }

public:
    // A text the data file cannot hold is refused as the task editor refuses
    // it; the row keeps its old text.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        const auto *line = qobject_cast<QLineEdit *>(editor);
        if (line && TextCodec::encode(line->text()).size() > TaskFile::MaxTextBytes) {
            // Shown after the editor has closed, so that the box taking the
            // focus does not commit the same text again.
            QWidget *window = editor->window();
            QMetaObject::invokeMethod(window, [window] {
                MessageBoxes::Request box;
                box.parent = window;
                box.caption = ProductName;
                box.text = TaskTooLongText(TaskFile::MaxTextBytes);
                box.icon = MessageBoxes::Icon::Error;
                MessageBoxes::Show(box);
            }, Qt::QueuedConnection);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }
};
}

TaskListView::TaskListView(QWidget *parent) : QTreeView(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setItemDelegate(new TaskItemDelegate(this));
    setSortingEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setTextElideMode(Qt::ElideRight);
    header()->setSectionsClickable(false);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);

    // The highlight stays on the first column and is hidden while the list
    // lacks the focus; rows keep their own colours under it.
    QPalette pal = palette();
    pal.setColor(QPalette::Base, RowColours::Background);
    pal.setColor(QPalette::Inactive, QPalette::Highlight, RowColours::Background);
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    TaskListAccessible::InstallFactory();
    Accessible::Renew(this);
}

void TaskListView::setTaskModel(TaskModel *model, QAbstractProxyModel *shown)
{
    m_model = model;
    m_shown = shown;
    setModel(shown ? static_cast<QAbstractItemModel *>(shown) : model);
    fitTaskColumn();
    header()->resizeSection(TaskModel::ColTermin, DueColumnWidth);
    setColumnHidden(2, true);
    setColumnHidden(3, true);

    // Assistive technology sees the rows as shown.
    QAbstractItemModel *rows = this->model();
    connect(rows, &QAbstractItemModel::rowsInserted, this, &TaskListView::forgetAccessibleRows);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &TaskListView::forgetAccessibleRows);
    connect(rows, &QAbstractItemModel::modelReset, this, &TaskListView::forgetAccessibleRows);
    connect(rows, &QAbstractItemModel::layoutChanged, this, &TaskListView::forgetAccessibleRows);
    connect(rows, &QAbstractItemModel::dataChanged, this, &TaskListView::accessibleRowsChanged);
}

void TaskListView::forgetAccessibleRows()
{
    if (!QAccessible::isActive())
        return;
    if (auto *iface = static_cast<TaskListAccessible *>(QAccessible::queryAccessibleInterface(this))) {
        iface->forgetRows();
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

void TaskListView::accessibleRowsChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (!QAccessible::isActive() || !topLeft.isValid() || !bottomRight.isValid())
        return;
    if (auto *iface = static_cast<TaskListAccessible *>(QAccessible::queryAccessibleInterface(this)))
        iface->rowsChanged(topLeft.row(), bottomRight.row());
}

void TaskListView::announceRow(QAccessible::Event type, const QModelIndex &index)
{
    if (!QAccessible::isActive() || !index.isValid())
        return;
    QAccessibleEvent event(this, type);
    event.setChild(index.row());
    QAccessible::updateAccessibility(&event);
}

void TaskListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The tree view adds only a repaint for all-columns focus, which this
    // list does not use, and an announcement by cell.
    QAbstractItemView::currentChanged(current, previous);
    if (hasFocus())
        announceRow(QAccessible::Focus, current);
}

void TaskListView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QAbstractItemView::selectionChanged(selected, deselected);
    announceRow(QAccessible::SelectionAdd, selected.indexes().value(0));
    announceRow(QAccessible::SelectionRemove, deselected.indexes().value(0));
}

int TaskListView::taskRow(const QModelIndex &shown) const
{
    if (!shown.isValid())
        return -1;
    return m_shown ? m_shown->mapToSource(shown).row() : shown.row();
}

int TaskListView::selectedRow() const
{
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    return rows.isEmpty() ? -1 : taskRow(rows.first());
}

void TaskListView::selectRow(int row)
{
    QModelIndex index = m_model ? m_model->index(row, TaskModel::ColTask) : QModelIndex();
    if (m_shown)
        index = m_shown->mapFromSource(index);
    // An index not shown clears the selection.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

TaskId TaskListView::selectedTask() const
{
    const int row = selectedRow();
    return row < 0 ? NoTask : m_model->id(row);
}

bool TaskListView::selectTask(TaskId id)
{
    const int row = m_model ? m_model->indexOf(id) : -1;
    selectRow(row);
    return row >= 0 && selectedRow() == row;
}

bool TaskListView::viewportEvent(QEvent *event)
{
    // The list shows a task on one line, cut to the column's width: the row's
    // tool tip (the model's, through any model between) shows all of it, and
    // stays while the pointer stays on the row.
    if (event->type() == QEvent::ToolTip && model()) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        const QString tip = index.isValid() ? index.data(Qt::ToolTipRole).toString() : QString();
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        const QRect row = visualRect(index.siblingAtColumn(TaskModel::ColTask))
                              .united(visualRect(index.siblingAtColumn(TaskModel::ColTermin)));
        QToolTip::showText(help->globalPos(), tip, viewport(), row);
        return true;
    }
    return QTreeView::viewportEvent(event);
}

void TaskListView::fitTaskColumn()
{
    // By the list's own width, not the viewport's: a scroll bar coming and
    // going must not move the due dates.
    header()->resizeSection(TaskModel::ColTask, qMax(TaskColumnWidth, width() - DueColumnWidth - RoomRightOfColumns));
}

void TaskListView::resizeEvent(QResizeEvent *event)
{
    QTreeView::resizeEvent(event);
    if (model())
        fitTaskColumn();
}

void TaskListView::paintEvent(QPaintEvent *event)
{
    m_drewRow = false;
    QTreeView::paintEvent(event);
    if (m_drewRow)
        QMetaObject::invokeMethod(this, &TaskListView::rowsPainted, Qt::QueuedConnection);
}

void TaskListView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    m_model->PrepareRow(taskRow(index));
    m_drewRow = true;
    // A due date that does not read is drawn as none and was told about
    // when the rows were loaded, never here: painting does not raise.
    QTreeView::drawRow(painter, option, index);
}

bool TaskListView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // A click on the selected row opens the in-place editor a moment later
    // (no trigger, no event then), unless a double-click follows. A command
    // given within that moment (Ctrl+E, Del) has its dialog open by then,
    // working on this row: the in-place editor stays shut rather than come up
    // under the dialog and take the keys meant for the list after it.
    if (trigger == AllEditTriggers && !event && QApplication::activeModalWidget())
        return true;   // nothing to edit now, and nothing failed
    return QTreeView::edit(index, trigger, event);
}

void TaskListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double-click on empty space is aimed at no task: it drops the
    // selection, so the command that follows makes a new task rather than
    // editing the row that happened to be selected.
    if (!indexAt(event->position().toPoint()).isValid())
        clearSelection();
    QTreeView::mouseDoubleClickEvent(event);
    emit doubleClickedAnywhere();
}

void TaskListView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool navigation = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Home || key == Qt::Key_End
        || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
    const auto plain = event->modifiers() & ~Qt::KeypadModifier;
    if (!navigation || plain != Qt::NoModifier || !model() || model()->rowCount() == 0) {
        QTreeView::keyPressEvent(event);
        return;
    }
    const auto selectRow = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    // With nothing selected the first Down takes the marked row itself, or
    // the first row would be out of a keyboard user's reach from the start.
    if (key == Qt::Key_Down && selectedRow() < 0) {
        const QModelIndex current = currentIndex();
        selectionModel()->setCurrentIndex(current.isValid() ? current.siblingAtColumn(0) : model()->index(0, 0), selectRow);
        event->accept();
        return;
    }
    // The view leaves the selection alone when the key lands on the row that
    // is already current (Home on the first row, End on the last).
    QTreeView::keyPressEvent(event);
    const QModelIndex current = currentIndex();
    if (current.isValid() && !selectionModel()->isRowSelected(current.row(), current.parent()))
        selectionModel()->select(current, selectRow);
}
