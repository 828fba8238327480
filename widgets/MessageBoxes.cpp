/*
 * Every box goes through Show, which hands the request to the test hook when one is set and
 * otherwise builds a modal QMessageBox from it. Inform only fills in the caption and icon.
 */
#include "widgets/MessageBoxes.h"
#include "i18n/Texts.h"
#include <QMessageBox>

namespace MessageBoxes {

// A function-local static, so the hook exists at its first use whatever the order of
// initialisation.
static Hook &testHook()
{
    static Hook hook;
    return hook;
}

void SetTestHook(Hook hook) { testHook() = std::move(hook); }

Result Inform(QWidget *parent, const QString &text)
{
    return Show({.parent = parent, .caption = ProductName, .text = text, .icon = Icon::Information});
}

Result Show(const Request &request)
{
    if (testHook())
        return testHook()(request);
    QMessageBox box(request.parent);
    box.setWindowTitle(request.caption);
    box.setTextFormat(Qt::PlainText);
    box.setText(request.text);
    box.setIcon(request.icon == Icon::Error ? QMessageBox::Critical
                : request.icon == Icon::Information ? QMessageBox::Information
                                                    : QMessageBox::NoIcon);
    if (request.buttons == Buttons::OkCancel) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    // Any answer other than Ok counts as Cancel.
    return box.exec() == QMessageBox::Ok ? Result::Ok : Result::Cancel;
}

}
