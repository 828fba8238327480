#include "alarms/Alarm.h"
TAlarmBox::TAlarmBox(QWidget *parent) : QDialog(parent) {}
