#pragma once
// Where the unexpected-error handler's box goes when no dialog is open, and
// the texts it takes its words from: the main window and the core object's
// message texts, handed over by the program's owner once both exist.
class QWidget;
struct MessageTexts;

namespace ErrorBox {
void Install(QWidget *mainWindow, const MessageTexts *texts);
}
