#include "alarms/Alarm.h"
#include "alarms/Snooze.h"
#include "app/Unit1.h"
#include "app/Unit1Globals.h"
#include "platform/Clock.h"
#include "platform/DateTexts.h"
#include "platform/InstallLayout.h"
#include "platform/TextCodec.h"
#include "support/AppException.h"
#include "tasks/TaskModel.h"
#include "platform/WindowPlacement.h"
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

// ---------------------------------------------------------------------------

TUpDown::TUpDown(QLineEdit *buddy, int minimum, int maximum, QWidget *parent)
    : QWidget(parent), m_buddy(buddy), m_minimum(minimum), m_maximum(maximum), m_position(minimum)
{
    auto makeButton = [this](Qt::ArrowType arrow, int step) {
        auto *b = new QToolButton(this);
        b->setArrowType(arrow);
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(false);
        connect(b, &QToolButton::clicked, this, [this, step] { stepBy(step); });
        return b;
    };
    upButton = makeButton(Qt::UpArrow, 1);
    downButton = makeButton(Qt::DownArrow, -1);
    setFocusPolicy(Qt::NoFocus);

    bool ok = false;
    const int start = m_buddy->text().trimmed().toInt(&ok);
    if (ok)
        m_position = qBound(m_minimum, start, m_maximum);
    m_buddy->installEventFilter(this);
}

void TUpDown::stepBy(int steps)
{
    bool ok = false;
    const int typed = m_buddy->text().trimmed().toInt(&ok);
    if (ok)
        m_position = qBound(m_minimum, typed, m_maximum);
    m_position = int(qBound(qint64(m_minimum), qint64(m_position) + steps, qint64(m_maximum)));
    m_buddy->setText(QString::number(m_position));
}

bool TUpDown::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_buddy && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (key->key() == Qt::Key_Up) {
                stepBy(1);
                return true;
            }
            if (key->key() == Qt::Key_Down) {
                stepBy(-1);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TUpDown::resizeEvent(QResizeEvent *)
{
    const int upHeight = height() / 2;
    upButton->setGeometry(0, 0, width(), upHeight);
    downButton->setGeometry(0, upHeight, width(), height() - upHeight);
}

// ---------------------------------------------------------------------------

TAlarmBox::TAlarmBox(QWidget *parent) : QDialog(parent)
{
    // Topmost for good: the alarm has to be seen over whatever the user is
    // working in, our own main window included.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(AlarmBoxText::Caption);

    // The designed geometry counts with an 8-point sans-serif.
    QFont designFont(QStringLiteral("Sans Serif"));
    designFont.setStyleHint(QFont::SansSerif);
    designFont.setPointSize(8);
    setFont(designFont);

    Label1 = new QLabel(AlarmBoxText::DatePlaceholder, this);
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

    GroupBox1 = new QGroupBox(AlarmBoxText::SnoozeGroup, this);
    Edit1 = new QLineEdit(AlarmBoxText::DefaultAmount, GroupBox1);
    UpDown1 = new TUpDown(Edit1, AmountMinimum, AmountMaximum, GroupBox1);
    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->addItems(AlarmBoxText::Units);

    PosunBtn = new QPushButton(AlarmBoxText::Snooze, this);
    PotvrdBtn = new QPushButton(AlarmBoxText::Confirm, this);
    PotvrdBtn->setDefault(true);
    connect(PosunBtn, &QPushButton::clicked, this, [this] { closeAndRun(&TAlarmBox::PosunBtnClick); });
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
    PosunBtn->setGeometry(166, 229 + push, 75, 25);
    PotvrdBtn->setGeometry(254, 229 + push, 75, 25);
    setFixedSize(DesignedClientWidth, DesignedClientHeight + push);

    setTabOrder(PotvrdBtn, Edit1);
    setTabOrder(Edit1, ComboBox1);
    setTabOrder(ComboBox1, PosunBtn);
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
    Label1->setText(AlarmTermin);
    Label2->setPlainText(AlarmText);
    ComboBox1->setCurrentIndex(Snooze::Minutes);
    if (AlarmSound) {
        // Started from a menu or at login the current folder is the home
        // folder: a relative name means the program's own files.
        WavePlayer1.FileName = InstallLayout::FindFile(SharedFolders(), AlarmSoundFile);
        WavePlayer1.Play();
    }
    PotvrdBtn->setFocus();
}

void TAlarmBox::keyPressEvent(QKeyEvent *event)
{
    // Esc answers the alarm with Snooze, as the cancel button does; only the
    // title-bar close leaves the alarm unanswered (reject, no handler).
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        PosunBtn->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TAlarmBox::closeAndRun(void (TAlarmBox::*handler)())
{
    done(Accepted);
    Guarded([&] { (this->*handler)(); });
}

void TAlarmBox::PotvrdBtnClick()
{
    if (AlarmRow < 0 || AlarmRow >= Form1->Tasks->count())
        return;   // the row went away while the dialog was open: nothing to clear
    TaskRow row = Form1->Tasks->row(AlarmRow);
    row.SubItems[TaskRow::AlarmDate].clear();
    row.SubItems[TaskRow::AlarmTime].clear();
    row.ImageIndex = TaskRow::NoAlarm;
    Form1->Tasks->setRow(AlarmRow, row);
    // No rebuild: the schedule drops the one-shot alarm that fired by itself.
}

void TAlarmBox::PosunBtnClick()
{
    // Each showing selects a unit; should a change of the unit texts leave
    // none, count in minutes, the unit the dialog offers first.
    const int unit = qMax(int(Snooze::Minutes), ComboBox1->currentIndex());
    const QDateTime moment = Snooze::NewMoment(Clock::now(), Edit1->text(), unit);
    if (AlarmRow < 0 || AlarmRow >= Form1->Tasks->count())
        return;
    TaskRow row = Form1->Tasks->row(AlarmRow);
    row.SubItems[TaskRow::AlarmDate] = TextCodec::encode(DateTexts::DateToStr(moment.date()));
    row.SubItems[TaskRow::AlarmTime] = TextCodec::encode(DateTexts::TimeToStr(moment.time()));
    Form1->Tasks->setRow(AlarmRow, row);
    // Another row's alarm texts that no longer convert must not spoil the
    // snooze: the rebuild's failure leaves the schedule inactive until a
    // later rebuild succeeds, and the user is not troubled with it here.
    try {
        Form1->RebuildAlarms();
    } catch (...) {
    }
}
