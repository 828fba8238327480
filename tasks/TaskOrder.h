#pragma once
// The order of the rows: ascending by due date, undated rows first or last.
#include "tasks/TaskRow.h"
#include <QString>
#include <optional>

class TaskModel;

namespace TaskOrder {
// Character-by-character comparison with a to z taken as A to Z; at the first
// difference the difference of the codes, else the difference of the lengths.
int CompareText(const QString &s1, const QString &s2);

// The key a row sorts by: "yyyy<sep>mm<sep>dd" of its due date, or the
// sentinel "2100.01.01" / "1900.01.01" when it has none or its due date does
// not read.
QString SortKey(const TaskRow &row, bool noTerminSortEnd);

// The comparison of two rows: negative when a goes first.
int ListView1Compare(const TaskRow &a, const TaskRow &b, bool noTerminSortEnd);

// Sorts all rows in place; rows that compare equal keep their order.
void SortRows(TaskModel &model, bool noTerminSortEnd);

// Puts the rows in order as SortRows would, moving the one row only: for a
// row just added or given a new due date when all the others were in order
// (TaskModel::inOrder before the change).
void PlaceRow(TaskModel &model, int row, bool noTerminSortEnd);
// Where a new row goes among rows in order, as appending it and PlaceRow
// would put it; nothing when a key needs its text (then sort instead).
std::optional<int> PlaceOf(const TaskModel &model, const TaskRow &row, bool noTerminSortEnd);
}
