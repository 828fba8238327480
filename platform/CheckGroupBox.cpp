/*
 * Makes the group box checkable, putting a check box in its caption.
 */
#include "platform/CheckGroupBox.h"
CheckGroupBox::CheckGroupBox(const QString &title, QWidget *parent) : QGroupBox(title, parent) { setCheckable(true); }
