/*
 * Asks the user for a file through the installed test hook when one is set, else through
 * QFileDialog, and stores the absolute path of any non-empty choice in FileName.
 */
#include "widgets/OpenFileDialog.h"
#include <QFileDialog>
#include <QFileInfo>

static OpenFileDialog::Hook &testHook()
{
    static OpenFileDialog::Hook hook;
    return hook;
}

void OpenFileDialog::SetTestHook(Hook hook) { testHook() = std::move(hook); }

bool OpenFileDialog::Execute(QWidget *parent)
{
    std::optional<QString> chosen;
    if (testHook()) {
        chosen = testHook()(FileName, Filter);
    } else {
        const QString name = QFileDialog::getOpenFileName(parent, QString(), FileName, Filter);
        if (!name.isEmpty())
            chosen = name;
    }
    if (!chosen || chosen->isEmpty())
        return false;
    // A relative answer, such as a hook may give, is resolved against the current directory.
    FileName = QFileInfo(*chosen).absoluteFilePath();
    return true;
}
