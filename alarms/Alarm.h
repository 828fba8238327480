#pragma once
// The alarm dialog: shows the task whose alarm came due and lets the user
// confirm the alarm (clear it) or snooze it by an amount of some unit.
#include "platform/WavePlayer.h"
#include <QDialog>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// The form's built-in texts; the language texts replace them at run time.
namespace AlarmBoxText {
inline const QString Caption = QStringLiteral("Alarm");
inline const QString DatePlaceholder = QStringLiteral("datum");
inline const QString SnoozeGroup = QStringLiteral(" Alarm posunúť o ");
inline const QString DefaultAmount = QStringLiteral("5");
// In the order of the snooze units: minutes, hours, days, months, years.
inline const QStringList Units = {QStringLiteral("Minút"), QStringLiteral("Hodín"), QStringLiteral("Dní"),
                                  QStringLiteral("Mesiacov"), QStringLiteral("Rokov")};
inline const QString Snooze = QStringLiteral("Posunúť");
inline const QString Confirm = QStringLiteral("Potvrdiť");
}

// Spin buttons bound to a line edit: each step reads the number in the edit,
// moves it by one within [minimum, maximum] without wrapping, and writes it
// back as plain digits. A number outside the range is first brought into it.
// When the edit holds no number, the step starts from the last number the
// buttons wrote or read, so a typo does not throw the amount back to zero.
// Up and Down in the edit step as well.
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

class TAlarmBox : public QDialog {
    Q_OBJECT
public:
    static constexpr int DesignedClientWidth = 338;
    static constexpr int DesignedClientHeight = 268;
    static constexpr int AmountMinimum = 0;
    static constexpr int AmountMaximum = 1000;

    explicit TAlarmBox(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QPlainTextEdit *Label2 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    TUpDown *UpDown1 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QPushButton *PosunBtn = nullptr;
    QPushButton *PotvrdBtn = nullptr;
    WavePlayer WavePlayer1;

    // The buttons' handlers; a click first closes the dialog with the
    // result OK, then runs its handler with failures going to AppException.
    void PotvrdBtnClick();   // Confirm: clears the row's alarm
    void PosunBtnClick();    // Snooze: moves the row's alarm and rebuilds the schedule

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormShow();
    // Closes the dialog with the result OK, then runs the button's handler,
    // so that a failing handler still leaves the dialog closed and its
    // error box is not hidden under this topmost window.
    void closeAndRun(void (TAlarmBox::*handler)());
};
