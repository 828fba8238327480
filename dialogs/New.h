#pragma once
#include <QDialog>
// The task editor.
class TNewBox : public QDialog {
    Q_OBJECT
public:
    explicit TNewBox(QWidget *parent = nullptr);
};
