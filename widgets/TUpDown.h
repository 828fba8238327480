#pragma once
// Spin buttons bound to a line edit: each step reads the number in the edit,
// moves it by one within [minimum, maximum] without wrapping, and writes it
// back as plain digits. A number outside the range is first brought into it.
// When the edit holds no number, the step starts from the last number the
// buttons wrote or read, so a typo does not throw the amount back to zero.
// Up and Down in the edit step as well.
#include <QWidget>

class QLineEdit;
class QToolButton;

class TUpDown : public QWidget {
    Q_OBJECT
public:
    TUpDown(QLineEdit *buddy, int minimum, int maximum, QWidget *parent = nullptr);

    int Position() const { return m_position; }
    void stepBy(int steps);

    QToolButton *upButton = nullptr;
    QToolButton *downButton = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLineEdit *m_buddy;
    int m_minimum;
    int m_maximum;
    int m_position;
};
