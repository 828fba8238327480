#pragma once
// A group box with a check box in its caption. The check box shows the
// group's title. Every child of the box is enabled exactly when the box is
// ticked and the box itself is enabled (labels included, so they grey out
// together with the fields they name).
#include <QGroupBox>

class CheckGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit CheckGroupBox(const QString &title, QWidget *parent = nullptr);

    bool checkBoxChecked() const { return isChecked(); }
    // A change of the tick enables or disables the children first and then
    // raises checkBoxClick; the same value raises nothing. Either way the
    // children are brought in line with the tick once more afterwards.
    void setCheckBoxChecked(bool checked);

signals:
    // The tick changed, by the user or by code; the children already follow it.
    void checkBoxClick();

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyRuleOfChildren();
};
