#pragma once
// A task's text between the data file and the screen: stored texts keep a
// line break as CR LF, text boxes and tool tips use "\n".
#include <QString>

namespace TaskText {
QString toEditor(const QString &stored);
QString fromEditor(const QString &edited);
// Without every leading and trailing character whose code is 0 to 32.
QString trimmed(const QString &text);
}
