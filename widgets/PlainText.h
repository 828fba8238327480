#pragma once
// Text from files, users or servers on the screen: shown as the characters it
// holds, never taken as markup. Labels and message boxes can be told so
// (Qt::PlainText); a tool tip cannot, and one that looks like markup is
// rendered as markup, images and all, which can read any file or hang on a
// pipe. Every tool tip that may carry such text goes through here, or is
// made rich text beforehand (support/PlainTextMarkup).
#include <QString>

class QAction;
class QLabel;
class QWidget;

namespace PlainText {

// The tool tip that shows `text` as it stands: the text itself when no
// tool tip would take it for markup, else the text escaped inside a
// paragraph that keeps its blanks and line breaks.
QString ToolTip(const QString &text);

void SetToolTip(QWidget *widget, const QString &text);
void SetToolTip(QAction *action, const QString &text);

// A label that shows its text as plain text, whatever it holds.
QLabel *Label(const QString &text, QWidget *parent);

}
