#include "dialogs/Del.h"
#include "app/TaskListView.h"
#include "app/Unit1.h"
#include "app/Unit1Globals.h"
#include "dialogs/New.h"
#include "support/AppException.h"
#include "tasks/TaskModel.h"
#include "platform/WindowPlacement.h"
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>

namespace {
namespace Text {
const QString Caption = QStringLiteral("Vymazanie");
const QString Question = QStringLiteral("Naozaj vymazať úlohu?");
const QString Ok = QStringLiteral("OK");
const QString Cancel = QStringLiteral("Storno");
}
}

TDelBox::TDelBox(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(Text::Caption);
    setFixedSize(DesignedClientWidth, DesignedClientHeight);

    Label1 = new QLabel(Text::Question, this);
    Label1->setTextFormat(Qt::PlainText);
    // Designed 13 pixels high; a larger platform font grows it upwards,
    // clear of the text box below.
    const int h = qMax(13, fontMetrics().height());
    Label1->setGeometry(7, qMin(14, 27 - h), 295, h);

    // A read-only view of the task: it scrolls and lets the text be selected
    // and copied, but Tab passes it by so Enter and Esc stay with the buttons.
    Label2 = new QPlainTextEdit(this);
    Label2->setGeometry(7, 28, 295, 113);
    Label2->setReadOnly(true);
    Label2->setFocusPolicy(Qt::ClickFocus);
    Label2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Label2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Label2->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Label2->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QPalette face = Label2->palette();
    face.setColor(QPalette::Base, palette().color(QPalette::Button));
    Label2->setPalette(face);

    OKBtn = new QPushButton(Text::Ok, this);
    OKBtn->setGeometry(142, 152, 75, 25);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &TDelBox::OKBtnPressed);

    CancelBtn = new QPushButton(Text::Cancel, this);
    CancelBtn->setGeometry(229, 152, 75, 25);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(OKBtn, CancelBtn);
}

void TDelBox::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    CentreOnPrimaryScreen(this);
    Guarded([this] { FormShow(); });
}

void TDelBox::FormShow()
{
    Label2->setPlainText(TaskText::toEditor(DeleteText));
    OKBtn->setFocus();
}

void TDelBox::OKBtnPressed()
{
    setResult(QDialog::Accepted);
    Guarded([this] { OKBtnClick(); });
    done(QDialog::Accepted);
}

void TDelBox::OKBtnClick()
{
    const int selected = Form1->ListView1->selectedRow();
    if (selected >= 0)
        Form1->Tasks->removeTask(selected);
    Form1->RebuildAlarms();
}
