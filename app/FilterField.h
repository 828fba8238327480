#pragma once
// The one-line field above the task list that filters it as the person
// types. Down, Enter and Return hand the keys to the list; Esc gives up the
// filter. What the field does then is the main window's.
#include <QLineEdit>

class FilterField : public QLineEdit {
    Q_OBJECT
public:
    explicit FilterField(QWidget *parent = nullptr);

signals:
    // Down, Enter or Return: on to the list.
    void toList();
    // Esc: the filter is not wanted any more.
    void dismissed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
