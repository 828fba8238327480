#pragma once
// The delete confirmation: shows the task's due date and text and, on OK,
// has the core object remove it.
#include "i18n/Texts.h"
#include "tasks/HandOver.h"
#include "tasks/RowSpeech.h"
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class Organizer;

class TDelBox : public QDialog {
    Q_OBJECT
public:
    static constexpr int DesignedClientWidth = 313;
    static constexpr int DesignedClientHeight = 187;

    explicit TDelBox(Organizer &core, QWidget *parent = nullptr);

    void ApplyTexts(const TextLookup &text);

    DeleteHandOver HandOver;

    QLabel *Label1 = nullptr;
    QPlainTextEdit *Label2 = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    // The handlers; OKBtnClick raises its failures, the button hands them on.
    void FormShow();
    void OKBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void OKBtnPressed();

    Organizer &m_core;
    RowSpeechTexts m_speech = RowSpeechTexts::From(BuiltinTexts);
};
