#include "dialogs/Alarm.h"
#include "core/Organizer.h"
#include "alarms/Snooze.h"
#include "platform/Clock.h"
#include "platform/DateTexts.h"
#include "support/AlarmSound.h"
#include "support/AppException.h"
#include "widgets/MessageBoxes.h"
#include "widgets/TUpDown.h"
#include "widgets/WindowPlacement.h"
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
// Filled at each alarm; no language changes them.
const QString DatePlaceholder = QStringLiteral("datum");
// The note that refuses a snooze amount.
const QColor RefusalColour{192, 0, 0};
// In the order of the snooze units: minutes, hours, days, months, years.
constexpr TextId UnitTexts[] = {TextId::ComboSnoozeMin, TextId::ComboSnoozeHour, TextId::ComboSnoozeDay,
                                TextId::ComboSnoozeMonth, TextId::ComboSnoozeYear};
}

TAlarmBox::TAlarmBox(Organizer &core, QWidget *parent) : QDialog(parent), m_core(core)
{
    // Topmost for good: the alarm has to be seen over whatever the user is
    // working in, our own main window included.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint);

    // The designed geometry counts with an 8-point sans-serif.
    QFont designFont(QStringLiteral("Sans Serif"));
    designFont.setStyleHint(QFont::SansSerif);
    designFont.setPointSize(8);
    setFont(designFont);

    Label1 = new QLabel(DatePlaceholder, this);
    Label1->setTextFormat(Qt::PlainText);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);

    Label2 = new QPlainTextEdit(this);
    Label2->setReadOnly(true);
    Label2->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Label2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Label2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Label2->setFocusPolicy(Qt::ClickFocus);   // selectable with the mouse, but Tab passes it by
    Label2->setTabChangesFocus(true);
    QPalette face = Label2->palette();
    face.setBrush(QPalette::Base, face.window());
    Label2->setPalette(face);

    GroupBox1 = new QGroupBox(this);
    Edit1 = new QLineEdit(QString::number(Snooze::DefaultAmount), GroupBox1);
    UpDown1 = new TUpDown(Edit1, AmountMinimum, AmountMaximum, GroupBox1);
    ComboBox1 = new QComboBox(GroupBox1);
    for (int i = 0; i < int(std::size(UnitTexts)); ++i)
        ComboBox1->addItem(QString());

    PosunBtn = new QPushButton(this);
    PotvrdBtn = new QPushButton(this);
    PotvrdBtn->setDefault(true);
    connect(PosunBtn, &QPushButton::clicked, this, &TAlarmBox::snoozeClicked);
    connect(PotvrdBtn, &QPushButton::clicked, this, [this] { closeAndRun(&TAlarmBox::PotvrdBtnClick); });

    // Positions as designed. The one text that sits tight above another is
    // the bold date: a font taller than the design pushes everything below it
    // down (and the window with it) instead of clipping it.
    const int label1Height = qMax(13, QFontMetrics(bold).height());
    const int push = qMax(0, 7 + label1Height + 1 - 21);
    Label1->setGeometry(7, 7, 323, label1Height);
    Label2->setGeometry(7, 21 + push, 323, 120);
    GroupBox1->setGeometry(7, 154 + push, 323, 57);
    Edit1->setGeometry(14, 22, 50, 21);
    UpDown1->setGeometry(64, 22, 12, 21);
    ComboBox1->setGeometry(91, 22, 99, 21);
    // Beside the unit, in the group's free right part; a longer text of a
    // language takes a second line rather than being cut.
    BadAmount = new QLabel(GroupBox1);
    BadAmount->setTextFormat(Qt::PlainText);
    BadAmount->setWordWrap(true);
    BadAmount->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    BadAmount->setGeometry(198, 14, 120, 38);
    QPalette warning = BadAmount->palette();
    warning.setColor(QPalette::WindowText, RefusalColour);
    BadAmount->setPalette(warning);
    BadAmount->hide();
    connect(Edit1, &QLineEdit::textEdited, BadAmount, &QWidget::hide);
    PosunBtn->setGeometry(166, 229 + push, 75, 25);
    PotvrdBtn->setGeometry(254, 229 + push, 75, 25);
    setFixedSize(DesignedClientWidth, DesignedClientHeight + push);

    setTabOrder(PotvrdBtn, Edit1);
    setTabOrder(Edit1, ComboBox1);
    setTabOrder(ComboBox1, PosunBtn);

    ApplyTexts(BuiltinTexts);
    connect(&m_core, &Organizer::textsChanged, this, &TAlarmBox::ApplyTexts);
}

void TAlarmBox::ApplyTexts(const TextLookup &text)
{
    setWindowTitle(text(TextId::AlarmTitle));
    GroupBox1->setTitle(text(TextId::GroupSnooze));
    // The list keeps its five entries; only their texts change.
    for (int i = 0; i < int(std::size(UnitTexts)); ++i)
        ComboBox1->setItemText(i, text(UnitTexts[i]));
    PosunBtn->setText(text(TextId::ButtonSnooze));
    PotvrdBtn->setText(text(TextId::ButtonConfirm));
    BadAmount->setText(text(TextId::AlarmBadAmount));
    // A screen reader hears which task the alarm is about (see FormShow).
    Label2->setAccessibleName(text(TextId::NewEditLabel).simplified());
    m_speech = RowSpeechTexts::From(text);
}

void TAlarmBox::Prepare()
{
    // create(), not winId(): winId() marks the dialog a native widget, and Qt
    // then gives every sibling under the main window a window-system window
    // of its own; the list's would die unseen when the main window's is made
    // afresh (a stay-on-top change does that at the next show), and the list
    // would stop showing what it paints.
    create();
}

void TAlarmBox::done(int result)
{
    // QDialog::done() closes the window, and a closed window loses its
    // window-system window: every alarm would build it afresh, a good part of
    // the time from the alarm's moment to the window on the screen on a busy
    // machine. Hiding ends exec() all the same; the title-bar close hides it
    // too (closeEvent).
    setResult(result);
    hide();
    emit finished(result);
    if (result == Accepted)
        emit accepted();
    else if (result == Rejected)
        emit rejected();
}

void TAlarmBox::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    Guarded([this] { FormShow(); });
    CentreOnPrimaryScreen(this);
}

void TAlarmBox::FormShow()
{
    // The stay-on-top flag keeps the window above other programs' windows;
    // at each alarm we also ask for the front and the focus, which a window
    // manager may refuse to a program that is not in the foreground.
    raise();
    activateWindow();
    Label1->setText(HandOver.AlarmTermin);
    Label2->setPlainText(HandOver.AlarmText);
    // The text box is passed by with Tab: the dialog and the button that has
    // the focus carry the task, so that it is spoken as the alarm comes up.
    const QString announcement = RowSpeech::Announcement(HandOver.AlarmTermin, HandOver.AlarmText, m_speech);
    setAccessibleDescription(announcement);
    PotvrdBtn->setAccessibleDescription(announcement);
    ComboBox1->setCurrentIndex(Snooze::Minutes);
    BadAmount->hide();
    if (m_core.Settings().AlarmSound)
        PlayAlarmSound(WavePlayer1, m_core.Settings().AlarmSoundFile);
    PotvrdBtn->setFocus();
}

void TAlarmBox::keyPressEvent(QKeyEvent *event)
{
    // Esc answers the alarm with Snooze, as the cancel button does.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        PosunBtn->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TAlarmBox::closeEvent(QCloseEvent *event)
{
    // Closed by its frame (or by the window system) the alarm is snoozed by
    // the amount and unit shown, never left unanswered: the alarm has left
    // the schedule as it fired. Should the amount shown give no moment, the
    // alarm comes back in the default five minutes rather than being lost;
    // there is no window left to refuse it in. Hidden, not closed, as done()
    // keeps the window-system window.
    if (!isVisible()) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    const QDateTime moment = Snooze::NewMomentOrDefault(Clock::now(), Edit1->text(), unitShown());
    done(Accepted);
    Guarded([&] { snoozeTo(moment); });
}

int TAlarmBox::unitShown() const { return qMax(int(Snooze::Minutes), ComboBox1->currentIndex()); }

void TAlarmBox::snoozeClicked()
{
    try {
        (void)Snooze::NewMoment(Clock::now(), Edit1->text(), unitShown());
    } catch (const EConvertError &) {
        // Refused here, where the person can mend it: the window and the
        // alarm stay.
        BadAmount->show();
        Edit1->setFocus();
        Edit1->selectAll();
        return;
    }
    closeAndRun(&TAlarmBox::PosunBtnClick);
}

void TAlarmBox::closeAndRun(void (TAlarmBox::*handler)())
{
    done(Accepted);
    Guarded([&] { (this->*handler)(); });
}

void TAlarmBox::PotvrdBtnClick()
{
    if (!m_core.ConfirmAlarm(HandOver.AlarmTask))
        tellGone();
}

void TAlarmBox::PosunBtnClick()
{
    snoozeTo(Snooze::NewMoment(Clock::now(), Edit1->text(), unitShown()));
}

void TAlarmBox::snoozeTo(const QDateTime &moment)
{
    if (!m_core.SnoozeAlarm(HandOver.AlarmTask, moment))
        tellGone();
}

void TAlarmBox::tellGone()
{
    // The dialog is closed by now: the box belongs to the main window.
    MessageBoxes::Inform(parentWidget(), m_core.Messages().TaskGoneText);
}
