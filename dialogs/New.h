#pragma once
// The task editor: creates a task or changes the one handed over. The
// caller sets the hand-over and opens it modally; OK hands the fields to the
// core object, which adds or changes the task.
#include "i18n/Texts.h"
#include "tasks/HandOver.h"
#include <QDialog>

class Organizer;
struct TaskInput;

class CheckGroupBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;

class TNewBox : public QDialog {
    Q_OBJECT
public:
    static constexpr int DesignedClientWidth = 338;
    static constexpr int DesignedClientHeight = 293;

    explicit TNewBox(Organizer &core, QWidget *parent = nullptr);

    void ApplyTexts(const TextLookup &text);

    EditHandOver HandOver;

    QLabel *Label1 = nullptr;
    QPlainTextEdit *Edit1 = nullptr;
    CheckGroupBox *GroupBox1 = nullptr;
    QLabel *Label2 = nullptr;
    QDateEdit *DateTimePicker1 = nullptr;
    CheckGroupBox *GroupBox2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QDateEdit *DateTimePicker2 = nullptr;
    QTimeEdit *DateTimePicker3 = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    // The task text as it would be stored: trimmed, line breaks as CR LF.
    QString TaskTextToStore() const;
    // The task as the fields give it.
    TaskInput Input() const;

    // The handlers. FormShow and OKBtnClick raise their failures; the events
    // that run them hand the failures to the unexpected-error handler.
    void FormShow();
    void Edit1Change();
    void GroupBox1CheckBoxClick();
    void GroupBox2CheckBoxClick();
    void OKBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void OKBtnPressed();
    // Says so and gives false when the data file could not hold the task.
    bool FitsTheDataFile();
    // Whether OK makes a new task: in edit mode too once the task is gone.
    bool AddsATask() const;
    void fitToFont();

    Organizer &m_core;
};
