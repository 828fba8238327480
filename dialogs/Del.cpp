#include "dialogs/Del.h"
#include "core/Organizer.h"
#include "support/AppException.h"
#include "tasks/RowTexts.h"
#include "tasks/TaskModel.h"
#include "tasks/TaskText.h"
#include "widgets/MessageBoxes.h"
#include "widgets/WindowPlacement.h"
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>

TDelBox::TDelBox(Organizer &core, QWidget *parent) : QDialog(parent), m_core(core)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(DesignedClientWidth, DesignedClientHeight);

    Label1 = new QLabel(this);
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

    OKBtn = new QPushButton(this);
    OKBtn->setGeometry(142, 152, 75, 25);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &TDelBox::OKBtnPressed);

    CancelBtn = new QPushButton(this);
    CancelBtn->setGeometry(229, 152, 75, 25);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(OKBtn, CancelBtn);

    ApplyTexts(BuiltinTexts);
    connect(&m_core, &Organizer::textsChanged, this, &TDelBox::ApplyTexts);
}

void TDelBox::ApplyTexts(const TextLookup &text)
{
    setWindowTitle(text(TextId::DelTitle));
    Label1->setText(text(TextId::DelLabel));
    OKBtn->setText(text(TextId::ButtonOk));
    CancelBtn->setText(text(TextId::ButtonCancel));
    Label2->setAccessibleName(text(TextId::NewEditLabel).simplified());
    m_speech = RowSpeechTexts::From(text);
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
    Label2->setPlainText(TaskText::toEditor(HandOver.DeleteText));
    // The question and the task it is about, for a screen reader: the text
    // box is passed by with Tab.
    QString announcement = HandOver.DeleteText;
    if (const int i = m_core.Tasks().indexOf(HandOver.Task); i >= 0) {
        const TaskRow &row = m_core.Tasks().row(i);
        announcement = RowSpeech::Announcement(RowTexts::DueText(row), RowTexts::Text(row), m_speech);
    }
    const QString question = Label1->text().simplified();
    if (!question.isEmpty())
        announcement = question + QLatin1Char(' ') + announcement;
    setAccessibleDescription(announcement);
    OKBtn->setAccessibleDescription(announcement);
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
    if (m_core.DeleteTask(HandOver.Task))
        return;
    // Gone already (removed while the question was open): nothing else is
    // removed in its place, and the person is told.
    MessageBoxes::Inform(this, m_core.Messages().TaskGoneText);
}
