#pragma once
// The delete confirmation: shows the selected task's due date and text and,
// on OK, removes that row and rebuilds the alarm schedule.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TDelBox : public QDialog {
    Q_OBJECT
public:
    static constexpr int DesignedClientWidth = 313;
    static constexpr int DesignedClientHeight = 187;

    explicit TDelBox(QWidget *parent = nullptr);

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
};
