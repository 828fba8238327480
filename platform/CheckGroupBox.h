#pragma once
// A group box with a check box in its caption.
#include <QGroupBox>
class CheckGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit CheckGroupBox(const QString &title, QWidget *parent = nullptr);
};
