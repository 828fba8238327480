#include "i18n/Texts.h"
#include "platform/Clock.h"
#include "support/AppException.h"
#include "support/ErrorLog.h"
#include "support/ProgramFolder.h"
#include "widgets/MessageBoxes.h"
#include <QApplication>
#include <QTimer>

static void showErrorText()
{
    // Before the language texts are first applied ErrorText is still empty.
    const QString text = Messages.ErrorText.isEmpty() ? Texts::Builtin(TextId::Error) : Messages.ErrorText;
    MessageBoxes::Request box;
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
