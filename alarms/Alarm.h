#pragma once
#include <QDialog>
// The alarm dialog.
class TAlarmBox : public QDialog {
    Q_OBJECT
public:
    explicit TAlarmBox(QWidget *parent = nullptr);
};
