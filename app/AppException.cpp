#include "app/ErrorBox.h"
#include "i18n/Texts.h"
#include "platform/Clock.h"
#include "support/AppException.h"
#include "support/ErrorLog.h"
#include "support/ProgramFolder.h"
#include "widgets/MessageBoxes.h"
#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QTimer>

namespace {
QPointer<QWidget> mainWindow;
const MessageTexts *messages = nullptr;
}

void ErrorBox::Install(QWidget *window, const MessageTexts *texts)
{
    mainWindow = window;
    messages = texts;
}

static void showErrorText()
{
    // Before the language texts are first applied ErrorText is still empty.
    const QString text = !messages || messages->ErrorText.isEmpty() ? Texts::Builtin(TextId::Error) : messages->ErrorText;
    MessageBoxes::Request box;
    // Owned by the open dialog or else the main window, the box cannot open
    // behind them when the main window is kept on top.
    box.parent = QApplication::activeModalWidget();
    if (!box.parent)
        box.parent = mainWindow;
    box.caption = ProductName;
    box.text = text;
    MessageBoxes::Show(box);
}

void AppException(const QString &kind, const QString &message)
{
    ErrorLog::Append(ProgramFolder() + ErrorLog::FileName, ErrorLog::FormatLine(Clock::now(), kind, message));
    if (AppExceptionState::paintDepth > 0)
        QTimer::singleShot(0, qApp, [] { showErrorText(); });
    else
        showErrorText();
}

void AppException(const Exception &e) { AppException(QString::fromLatin1(e.className()), e.message()); }
