/*
 * Builds the about box as a plain dialog under its parent.
 */
#include "support/About.h"
TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent) {}
