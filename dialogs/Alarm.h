#pragma once
// The alarm dialog: shows the task whose alarm came due and lets the user
// confirm the alarm (clear it) or snooze it by an amount of some unit.
#include "i18n/Texts.h"
#include "platform/WavePlayer.h"
#include "tasks/HandOver.h"
#include "tasks/RowSpeech.h"
#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class Organizer;
class TUpDown;

class TAlarmBox : public QDialog {
    Q_OBJECT
public:
    static constexpr int DesignedClientWidth = 338;
    static constexpr int DesignedClientHeight = 268;
    static constexpr int AmountMinimum = 0;
    static constexpr int AmountMaximum = 1000;

    explicit TAlarmBox(Organizer &core, QWidget *parent = nullptr);

    void ApplyTexts(const TextLookup &text);

    // Builds the window-system window ahead of the first alarm, which then
    // only has to map it. Call once the main window exists on screen.
    void Prepare();

    // Hides the dialog and ends exec() with the result, keeping the
    // window-system window for the next alarm (see the definition).
    void done(int result) override;

    AlarmHandOver HandOver;

    QLabel *Label1 = nullptr;
    QPlainTextEdit *Label2 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    TUpDown *UpDown1 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QPushButton *PosunBtn = nullptr;
    QPushButton *PotvrdBtn = nullptr;
    QLabel *BadAmount = nullptr;   // shown while a snooze was refused for its amount
    WavePlayer WavePlayer1;

    // The buttons' handlers; a click first closes the dialog with the
    // result OK, then runs its handler with failures going to AppException.
    void PotvrdBtnClick();   // Confirm: clears the task's alarm
    void PosunBtnClick();    // Snooze: moves the task's alarm and rebuilds the schedule

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();
    // Closes the dialog with the result OK, then runs the button's handler,
    // so that a failing handler still leaves the dialog closed and its
    // error box is not hidden under this topmost window.
    void closeAndRun(void (TAlarmBox::*handler)());
    // The unit shown; should a change of the unit texts leave none, minutes.
    int unitShown() const;
    // The Snooze button: refuses an amount that gives no moment, keeping the
    // window and the alarm, or closes and snoozes.
    void snoozeClicked();
    void snoozeTo(const QDateTime &moment);
    // The task left the list while the alarm was shown: says so.
    void tellGone();

    Organizer &m_core;
    RowSpeechTexts m_speech = RowSpeechTexts::From(BuiltinTexts);
};
