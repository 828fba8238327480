/*
 * Holds the task rows in m_rows with a parallel m_ids list that gives each row its TaskId, and
 * serves them to views as a table of one task column plus sub-item columns. Every method that
 * inserts, moves, removes or reorders rows changes both lists in step and ends with changed().
 * Texts are stored as bytes and decoded through TextCodec on each read. Colour, strike-out and the
 * spoken line all come from look(), judged against Clock::today() at the moment a view asks.
 */
#include "tasks/TaskModel.h"
#include "i18n/Texts.h"
#include "tasks/RowTexts.h"
#include "platform/Clock.h"
#include "platform/DateTexts.h"
#include "platform/TextCodec.h"
#include "platform/Errors.h"
#include <QFont>
#include <QSet>
#include <algorithm>

// The task and due-date headers start from the built-in texts; the two alarm columns get fixed
// names. setHeaderData can replace any of them later.
TaskModel::TaskModel(QObject *parent) : QAbstractTableModel(parent)
{
    m_headers[ColTask] = Texts::Builtin(TextId::ListViewTask);
    m_headers[ColTermin] = Texts::Builtin(TextId::ListViewTermin);
    m_headers[ColAlarmDate] = QStringLiteral("ADate");
    m_headers[ColAlarmTime] = QStringLiteral("ATime");
}

int TaskModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }
int TaskModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(ColumnCount); }

// CR LF is replaced first so that a stored break becomes one blank, not two: "a\r\nb" shows as "a
// b". Lone LF or CR are replaced after that.
static QString oneLine(QString text)
{
    // A task is one line in the list; its line breaks show as blanks there.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

QVariant TaskModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const TaskRow &r = m_rows.at(index.row());
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (col == ColTask)
            return oneLine(TextCodec::decode(r.Caption));
        // Columns after the task column read sub-item col - 1. value() yields an empty array when
        // a row has fewer sub-items, so a short row shows blank cells.
        return TextCodec::decode(r.SubItems.value(col - 1));
    case Qt::EditRole:
        if (col == ColTask)
            return TextCodec::decode(r.Caption);
        return TextCodec::decode(r.SubItems.value(col - 1));
    case Qt::CheckStateRole:
        if (col == ColTask)
            return r.Checked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DecorationRole:
        // Only the two bell images get an icon; any other image index shows none.
        if (col == ColTask && (r.ImageIndex == TaskRow::BellYellow || r.ImageIndex == TaskRow::BellGrey))
            return m_bells[r.ImageIndex];
        return {};
    case Qt::ForegroundRole:
        // Asked for every column, so all cells of a row share the row's colour.
        return look(index.row(), Clock::today()).colour;
    case Qt::AccessibleTextRole:
        if (col == ColTask)
            return spokenLine(index.row(), Clock::today());
        return {};
    case Qt::ToolTipRole: {
        // Made here, when the view asks for it as the pointer rests on a
        // row; drawing never asks for it.
        const QString tip = RowToolTip::Markup(r, m_toolTip);
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    case Qt::FontRole: {
        // look() sets strikeOut only for ticked rows; other rows keep the view's font.
        if (!look(index.row(), Clock::today()).strikeOut)
            return {};
        QFont font;
        font.setStrikeOut(true);
        return font;
    }
    default:
        return {};
    }
}

// Only the task column can be edited, through its check box or its text. Both return true without
// any signal when the value is already there. `before` is the row as it was, handed on with
// rowEdited.
bool TaskModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() != ColTask)
        return false;
    TaskRow &r = m_rows[index.row()];
    const TaskRow before = r;
    if (role == Qt::CheckStateRole) {
        const bool checked = value.toInt() == Qt::Checked;
        if (checked == r.Checked)
            return true;
        r.Checked = checked;
        // The row is saved as it is ticked, before any drawing could match
        // its bell to the new state.
        matchBell(r);
    } else if (role == Qt::EditRole) {
        const QString text = value.toString();
        // Compared after decoding, so an edit that leaves the text as it was does not re-encode it
        // and change the stored bytes.
        if (text == TextCodec::decode(r.Caption))
            return true;   // keep the bytes we have
        QByteArray bytes = TextCodec::encode(text);
        // An over-long text is refused here rather than at save time, when the data file could not
        // hold it.
        if (bytes.size() > TaskRow::MaxTextBytes)
            return false;   // no save could hold it: keep the old text
        r.Caption = std::move(bytes);
    } else {
        return false;
    }
    changed();
    // The whole row is announced because the tick also changes the colour and font of every
    // column.
    emit dataChanged(index, this->index(index.row(), ColumnCount - 1));
    emit rowEdited(m_ids.at(index.row()), before);
    return true;
}

Qt::ItemFlags TaskModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // A flat list: saying so spares the list view asking every row whether
    // it has children each time it lays the rows out.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == ColTask)
        f |= Qt::ItemIsUserCheckable | Qt::ItemIsEditable;
    return f;
}

QVariant TaskModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return m_headers[section];
    return {};
}

bool TaskModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || role != Qt::EditRole || section < 0 || section >= ColumnCount)
        return false;
    m_headers[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

int TaskModel::appendRow(const TaskRow &row) { return insertRow(int(m_rows.size()), row); }

// Each inserted row takes the next id from m_nextId, which only ever grows.
int TaskModel::insertRow(int at, const TaskRow &row)
{
    beginInsertRows({}, at, at);
    m_rows.insert(at, row);
    m_ids.insert(at, m_nextId++);
    ++m_orderBreaks;
    endInsertRows();
    changed();
    return at;
}

// An equal row changes nothing and emits nothing. m_orderBreaks counts up only when the due-date
// sub-item differs. The row keeps its id.
void TaskModel::setRow(int i, const TaskRow &row)
{
    if (m_rows.at(i) == row)
        return;
    if (m_rows.at(i).SubItems.value(TaskRow::Termin) != row.SubItems.value(TaskRow::Termin))
        ++m_orderBreaks;
    m_rows[i] = row;
    changed();
    emit dataChanged(index(i, 0), index(i, ColumnCount - 1));
}

void TaskModel::moveTask(int from, int to)
{
    if (from == to)
        return;
    // Qt names the destination as the row the moved one goes before.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    m_rows.move(from, to);
    m_ids.move(from, to);
    endMoveRows();
    changed();
}

void TaskModel::removeTask(int i)
{
    beginRemoveRows({}, i, i);
    m_rows.removeAt(i);
    m_ids.removeAt(i);
    endRemoveRows();
    changed();
}

// Expects `rows` in ascending order with each row once, because one cursor walks it alongside the
// list. A reset replaces the per-row removal signals, and the kept rows keep their ids.
void TaskModel::removeTasks(const QList<int> &rows)
{
    if (rows.isEmpty())
        return;
    if (rows.size() == 1) {
        removeTask(rows.first());
        return;
    }
    // Rows spread over a long list: one pass, not a shift of the rest per row.
    beginResetModel();
    QList<TaskRow> kept;
    QList<TaskId> keptIds;
    kept.reserve(m_rows.size() - rows.size());
    keptIds.reserve(m_rows.size() - rows.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (next < rows.size() && rows.at(next) == i) {
            ++next;
            continue;
        }
        kept.append(std::move(m_rows[i]));
        keptIds.append(m_ids.at(i));
    }
    m_rows = std::move(kept);
    m_ids = std::move(keptIds);
    endResetModel();
    changed();
}

// Puts back tasks with their former ids. Each `row` is the place it takes in the merged list. A
// task whose id is NoTask or already present is dropped. The single-task path checks only for
// presence; a NoTask id there is stopped by the check that follows.
void TaskModel::restoreTasks(QList<PlacedTask> tasks)
{
    if (tasks.size() == 1) {
        if (indexOf(tasks.first().id) >= 0)
            return;
    } else {
        const QSet<TaskId> here(m_ids.cbegin(), m_ids.cend());
        tasks.removeIf([&](const PlacedTask &t) { return t.id == NoTask || here.contains(t.id); });
    }
    if (tasks.isEmpty() || tasks.first().id == NoTask)
        return;
    std::stable_sort(tasks.begin(), tasks.end(), [](const PlacedTask &a, const PlacedTask &b) { return a.row < b.row; });
    // Raising m_nextId past every restored id keeps later inserts from handing out one of them
    // again.
    for (const PlacedTask &t : tasks)
        m_nextId = qMax(m_nextId, t.id + 1);   // an id is never given twice
    if (tasks.size() == 1) {
        // Clamped to 0..size, so a row beyond a list that has since shrunk lands at its end.
        const int at = qBound(0, tasks.first().row, int(m_rows.size()));
        beginInsertRows({}, at, at);
        m_rows.insert(at, tasks.first().content);
        m_ids.insert(at, tasks.first().id);
        ++m_orderBreaks;
        endInsertRows();
        changed();
        return;
    }
    // Many tasks at once (done tasks cleared from a long list): merged in
    // one pass.
    beginResetModel();
    ++m_orderBreaks;
    QList<TaskRow> rows;
    QList<TaskId> ids;
    rows.reserve(m_rows.size() + tasks.size());
    ids.reserve(m_rows.size() + tasks.size());
    qsizetype next = 0;
    for (PlacedTask &t : tasks) {
        // Existing rows are copied until the output reaches the restored task's place. With
        // [A,B,C] and X at 1, Y at 3: A is copied, then X; B is copied, then Y; then C. The result
        // is A X B Y C.
        for (; rows.size() < t.row && next < m_rows.size(); ++next) {
            rows.append(std::move(m_rows[next]));
            ids.append(m_ids.at(next));
        }
        rows.append(std::move(t.content));
        ids.append(t.id);
    }
    for (; next < m_rows.size(); ++next) {
        rows.append(std::move(m_rows[next]));
        ids.append(m_ids.at(next));
    }
    m_rows = std::move(rows);
    m_ids = std::move(ids);
    endResetModel();
    changed();
}

// Every row gets a fresh id, so no id from before names any of the new rows. A non-empty `backing`
// is appended to m_backing and kept.
void TaskModel::replaceAll(QList<TaskRow> rows, const QByteArray &backing)
{
    beginResetModel();
    if (!backing.isEmpty())
        m_backing.append(backing);
    m_rows = std::move(rows);
    ++m_orderBreaks;
    m_ids.resize(m_rows.size());
    for (TaskId &id : m_ids)
        id = m_nextId++;
    endResetModel();
    changed();
}

// order[i] is the old row that goes to place i, and newPosition is its inverse. With order
// [2,0,1], old row 0 goes to 1, row 1 to 2 and row 2 to 0. Persistent indexes such as the
// selection follow their rows. An order that moves nothing returns before any signal.
void TaskModel::reorder(const QList<int> &order)
{
    Q_ASSERT(order.size() == m_rows.size());
    bool moved = false;
    for (int i = 0; i < order.size() && !moved; ++i)
        moved = order.at(i) != i;
    if (!moved)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QList<int> newPosition(order.size());
    for (int i = 0; i < order.size(); ++i)
        newPosition[order.at(i)] = i;
    QList<TaskRow> sorted;
    QList<TaskId> ids;
    sorted.reserve(m_rows.size());
    ids.reserve(m_ids.size());
    for (int from : order) {
        sorted.append(std::move(m_rows[from]));
        ids.append(m_ids.at(from));
    }
    m_rows = std::move(sorted);
    m_ids = std::move(ids);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &idx : before)
        after.append(index(newPosition.at(idx.row()), idx.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    changed();
}

// NoTask gives -1 without a search; otherwise the row now holding the id, or -1.
int TaskModel::indexOf(TaskId id) const
{
    if (id == NoTask)
        return -1;
    return int(m_ids.indexOf(id));
}

// A ticked row counts as done whatever its date. Otherwise the due date is compared with `today`:
// before it is Later, on it is DueToday, after it is Overdue.
TaskModel::RowLook TaskModel::look(int i, const QDate &today) const
{
    const TaskRow &r = m_rows.at(i);
    if (r.Checked)
        return {RowColours::Done, true};
    // A due date that does not read is shown as none: painting never raises.
    const std::optional<QDate> due = RowTexts::DueDate(r);
    if (!due)
        return {RowColours::Undated, false};
    using RowSpeech::DueState;
    if (today > *due)
        return {RowColours::Overdue, false, DueState::Overdue};
    if (today == *due)
        return {RowColours::DueToday, false, DueState::Today};
    return {RowColours::Later, false, DueState::Later};
}

// Keeps the bell in step with the tick: a ticked row shows grey and an unticked one yellow. Rows
// without a bell are left as they are. Returns whether the image changed.
bool TaskModel::matchBell(TaskRow &r)
{
    qint32 wanted = r.ImageIndex;
    if (r.Checked && r.ImageIndex == TaskRow::BellYellow)
        wanted = TaskRow::BellGrey;
    else if (!r.Checked && r.ImageIndex == TaskRow::BellGrey)
        wanted = TaskRow::BellYellow;
    if (wanted == r.ImageIndex)
        return false;
    r.ImageIndex = wanted;
    return true;
}

// changed() only when the bell really had to change, so preparing a row does not by itself mark
// the list as changed.
void TaskModel::PrepareRow(int i)
{
    if (matchBell(m_rows[i]))
        changed();
}

void TaskModel::setBellIcons(const QIcon &yellow, const QIcon &grey)
{
    m_bells[0] = yellow;
    m_bells[1] = grey;
}

void TaskModel::setSpeechTexts(const RowSpeechTexts &texts)
{
    // Applied at every showing of the window: only new words are news.
    if (texts == m_speech)
        return;
    m_speech = texts;
    // Only the task column's spoken text is announced, since that is the only column that gives
    // one.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, ColTask), index(int(m_rows.size()) - 1, ColTask), {Qt::AccessibleTextRole});
}

QString TaskModel::spokenLine(int i, const QDate &today) const
{
    return RowSpeech::Line(m_rows.at(i), look(i, today).due, m_speech);
}

void TaskModel::setToolTipTexts(const RowToolTipTexts &texts)
{
    // A tool tip is made when asked for: nothing shown needs telling.
    m_toolTip = texts;
}
