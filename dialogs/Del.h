#pragma once
#include <QDialog>
// The delete confirmation.
class TDelBox : public QDialog {
    Q_OBJECT
public:
    explicit TDelBox(QWidget *parent = nullptr);
};
