/*
 * Exposes the task list to Qt's accessibility layer: a factory gives Qt a TaskListAccessible for
 * each TaskListView, which makes one TaskRowAccessible per row on demand. Row interfaces are
 * registered with QAccessible and cached by row number in m_rows. child() reuses a cached one only
 * while it is still valid and at the same row, and forgetRows deletes them all. Each row reads its
 * name, description and check state from the task column and toggles the done flag through
 * setData; rowsChanged has cached rows compare with their last snapshot and send events.
 */
#include "app/TaskListAccessible.h"
#include "app/TaskListView.h"
#include "tasks/TaskModel.h"
#include <QAccessibleActionInterface>
#include <QPersistentModelIndex>
#include <QPointer>

namespace {
// The action name screen readers look for on a check box.
const QString ToggleAction = QStringLiteral("toggle");
const QString ToggleKey = QStringLiteral("Space");

class TaskRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The snapshot taken here is the baseline announceChanges compares against, so a row reports
    // nothing until it really changes.
    TaskRowAccessible(TaskListView *view, int row)
        : m_view(view), m_index(view->model()->index(row, TaskModel::ColTask))
    {
        m_lastChecked = checked();
        m_lastName = text(QAccessible::Name);
    }

    bool isValid() const override { return m_view && m_index.isValid(); }
    // No QObject stands behind a row; indexOfChild relies on this null to tell a row interface
    // from a widget's.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_view.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    // A check box rather than a list item: the desktop bridge of our Qt
    // drops the checkable state, and a reader says "not checked" only of
    // what it knows can be checked.
    QAccessible::Role role() const override { return QAccessible::CheckBox; }
    void setText(QAccessible::Text, const QString &) override {}

    int row() const { return m_index.row(); }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return m_index.data(Qt::AccessibleTextRole).toString();
        if (t == QAccessible::Description)
            return m_index.data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }

    QRect rect() const override
    {
        if (!isValid() || !m_view->isVisible())
            return {};
        // The row as it stands on screen: the task and due-date cells.
        QRect r = m_view->visualRect(m_index);
        r |= m_view->visualRect(m_index.sibling(m_index.row(), TaskModel::ColTermin));
        // Clipped to the viewport, so a half-scrolled row reports only its visible part and a row
        // fully out is empty, which state() marks invisible and offscreen.
        r &= m_view->viewport()->rect();
        if (r.isEmpty())
            return {};
        return QRect(m_view->viewport()->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State st;
        if (!isValid()) {
            st.invalid = true;
            return st;
        }
        st.focusable = true;
        st.selectable = true;
        st.checkable = true;
        st.checked = checked();
        if (m_view->selectionModel() && m_view->selectionModel()->isRowSelected(row(), {}))
            st.selected = true;
        if (m_view->currentIndex().row() == row()) {
            st.active = true;
            st.focused = m_view->hasFocus();
        }
        if (rect().isEmpty())
            st.invisible = st.offscreen = true;
        return st;
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    QStringList actionNames() const override { return {ToggleAction}; }
    QString localizedActionName(const QString &name) const override { return name; }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        return name == ToggleAction ? QStringList{ToggleKey} : QStringList();
    }
    void doAction(const QString &name) override
    {
        if (name != ToggleAction || !isValid())
            return;
        // Writes the opposite of the present check state through the view's model, which may be a
        // proxy.
        m_view->model()->setData(m_index, checked() ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }

    // Sends what changed since assistive technology last heard of the row.
    void announceChanges()
    {
        if (!isValid())
            return;
        const bool nowChecked = checked();
        if (nowChecked != m_lastChecked) {
            m_lastChecked = nowChecked;
            QAccessible::State changed;
            changed.checked = true;
            QAccessibleStateChangeEvent event(this, changed);
            QAccessible::updateAccessibility(&event);
        }
        const QString name = text(QAccessible::Name);
        if (name != m_lastName) {
            m_lastName = name;
            QAccessibleEvent event(this, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }

private:
    // A partially checked state counts as not checked.
    bool checked() const { return m_index.data(Qt::CheckStateRole).toInt() == Qt::Checked; }

    QPointer<TaskListView> m_view;
    // Persistent, so the index follows its row through inserts and moves and turns invalid once
    // the row is removed.
    QPersistentModelIndex m_index;
    bool m_lastChecked = false;
    QString m_lastName;
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    // The class name is checked first and the cast then confirms it; any other object gets
    // nullptr.
    if (className == QLatin1String("TaskListView"))
        if (auto *view = qobject_cast<TaskListView *>(object))
            return new TaskListAccessible(view);
    return nullptr;
}
}

TaskListAccessible::TaskListAccessible(TaskListView *view) : QAccessibleWidget(view, QAccessible::List) {}

TaskListAccessible::~TaskListAccessible() { forgetRows(); }

void TaskListAccessible::InstallFactory()
{
    // The static initialiser installs the factory once per process, so calling this for each new
    // view adds no duplicate.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

TaskListView *TaskListAccessible::view() const { return static_cast<TaskListView *>(widget()); }

int TaskListAccessible::childCount() const { return view()->model() ? view()->model()->rowCount() : 0; }

QAccessibleInterface *TaskListAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    // A cached interface is reused only while it is valid and still at this row. If a row was
    // inserted above, so that the interface cached for index 2 now sits at row 3, it is deleted
    // and a fresh one is made.
    if (const auto found = m_rows.constFind(index); found != m_rows.constEnd()) {
        QAccessibleInterface *iface = QAccessible::accessibleInterface(found.value());
        if (iface && iface->isValid() && static_cast<TaskRowAccessible *>(iface)->row() == index)
            return iface;
        QAccessible::deleteAccessibleInterface(found.value());
        m_rows.remove(index);
    }
    auto *iface = new TaskRowAccessible(view(), index);
    // Registered so that QAccessible owns the interface and gives it an id; m_rows keeps only the
    // id, through which forgetRows deletes it.
    m_rows.insert(index, QAccessible::registerAccessibleInterface(iface));
    return iface;
}

int TaskListAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // Accepts only interfaces shaped like the rows made here: no object, the check-box role and
    // this view as parent. Only then is the downcast made.
    if (!child || child->object() || child->role() != QAccessible::CheckBox || !child->parent()
        || child->parent()->object() != view())
        return -1;
    return static_cast<const TaskRowAccessible *>(child)->row();
}

QAccessibleInterface *TaskListAccessible::childAt(int x, int y) const
{
    // Screen coordinates from the reader are mapped into the viewport, where indexAt works.
    const QPoint inViewport = view()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = view()->indexAt(inViewport);
    return index.isValid() ? child(index.row()) : nullptr;
}

QAccessibleInterface *TaskListAccessible::focusChild() const
{
    const QModelIndex current = view()->currentIndex();
    return view()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
}

void TaskListAccessible::forgetRows()
{
    for (QAccessible::Id id : std::as_const(m_rows))
        QAccessible::deleteAccessibleInterface(id);
    m_rows.clear();
}

void TaskListAccessible::rowsChanged(int first, int last)
{
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        // Cached rows outside first..last are skipped; rows never asked about have no interface
        // and send nothing.
        if (it.key() < first || it.key() > last)
            continue;
        if (auto *iface = static_cast<TaskRowAccessible *>(QAccessible::accessibleInterface(it.value())))
            iface->announceChanges();
    }
}
