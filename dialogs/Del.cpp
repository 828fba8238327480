#include "dialogs/Del.h"
TDelBox::TDelBox(QWidget *parent) : QDialog(parent) {}
