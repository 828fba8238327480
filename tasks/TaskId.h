#pragma once
// A task's identity while the program runs: given when its row comes into
// the list (load, add, merge) and kept through sorts and edits; never reused
// and never written to the data file.
#include <QtGlobal>

using TaskId = quint64;
inline constexpr TaskId NoTask = 0;
