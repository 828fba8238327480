#pragma once
#include <QDialog>
#include <QLabel>

class QFrame;
class QPushButton;

// A label that acts like a link: blue, a hand cursor, a click signal.
class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLinkLabel(const QString &text, QWidget *parent = nullptr);
signals:
    void clicked();
protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// The About box: the program's icon, name and full version, the copyright
// line and the maker's addresses. No language file changes its texts.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    // The version shown is the one recorded in `programFile`; empty means
    // the running program's own file.
    explicit TAboutBox(QWidget *parent = nullptr, const QString &programFile = QString());

    void FormCreate(const QString &programFile);
    void Label4Click();
    void Label5Click();

    QFrame *Panel1;
    QLabel *ProgramIcon;
    QLabel *ProductName;
    QLabel *Version;
    QLabel *Copyright;
    QLabel *Comments;
    TLinkLabel *Label4;
    QLabel *Label1;
    TLinkLabel *Label5;
    QPushButton *OKButton;

protected:
    void showEvent(QShowEvent *event) override;
};
