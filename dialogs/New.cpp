#include "dialogs/New.h"
TNewBox::TNewBox(QWidget *parent) : QDialog(parent) {}
