#include "widgets/CheckGroupBox.h"
#include <QEvent>

CheckGroupBox::CheckGroupBox(const QString &title, QWidget *parent) : QGroupBox(title, parent)
{
    setCheckable(true);
    setChecked(true);
    // QGroupBox already greys its children when unticked, but it leaves a
    // child that was disabled on its own disabled when ticked again. Our rule
    // is stricter, and it must be in force before anyone hears of the change.
    connect(this, &QGroupBox::toggled, this, [this] {
        applyRuleOfChildren();
        emit checkBoxClick();
    });
}

void CheckGroupBox::setCheckBoxChecked(bool checked)
{
    setChecked(checked);
    applyRuleOfChildren();
}

void CheckGroupBox::applyRuleOfChildren()
{
    // A disabled box disables its children through Qt's own propagation, so
    // following the tick here gives "ticked and enabled".
    const bool on = isChecked();
    for (QObject *child : children()) {
        if (child->isWidgetType() && !static_cast<QWidget *>(child)->isWindow())
            static_cast<QWidget *>(child)->setEnabled(on);
    }
}

void CheckGroupBox::changeEvent(QEvent *event)
{
    QGroupBox::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && isEnabled())
        applyRuleOfChildren();
}
