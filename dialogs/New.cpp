#include "dialogs/New.h"
#include "core/Organizer.h"
#include "i18n/Texts.h"
#include "platform/Clock.h"
#include "platform/DateTexts.h"
#include "support/AppException.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskModel.h"
#include "tasks/TaskText.h"
#include "widgets/Accessible.h"
#include "widgets/CheckGroupBox.h"
#include "widgets/MessageBoxes.h"
#include "widgets/PlainText.h"
#include "widgets/WindowPlacement.h"
#include <QDateEdit>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QTimeEdit>

namespace {
namespace Text {
// The caption until the first showing names the mode.
const QString Caption = QStringLiteral("Úloha");
QString TooManyTasks()
{
    return QStringLiteral("Zoznam už má najväčší možný počet úloh (%1). Novú úlohu pridáte, až keď niektorú vymažete.")
        .arg(TaskFile::MaxRows);
}
}

const QString TimeDisplayFormat = QStringLiteral("HH:mm");
const QTime Noon(12, 0);
// The pickers take any date the platform's date texts can name, so a stored
// date is never silently moved into a narrower range.
const QDate FirstDate(100, 1, 1);
const QDate LastDate(9999, 12, 31);

// Tab leaves a picker at once, as from any other field; the arrow keys and
// the separators move between its day, month and year.
template <typename Edit>
class Picker : public Edit, public AccessiblePickerMark {
public:
    explicit Picker(QWidget *parent) : Edit(parent)
    {
        AccessiblePicker::InstallFactory();
        Accessible::Renew(this);
    }
    QDateTimeEdit *pickerEdit() override { return this; }
    QLineEdit *pickerLineEdit() override { return Edit::lineEdit(); }

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

QDateEdit *datePicker(QWidget *parent)
{
    auto *picker = new Picker<QDateEdit>(parent);
    picker->setCalendarPopup(true);
    picker->setDateRange(FirstDate, LastDate);
    return picker;
}
}

TNewBox::TNewBox(Organizer &core, QWidget *parent) : QDialog(parent), m_core(core)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(Text::Caption);
    setFixedSize(DesignedClientWidth, DesignedClientHeight);

    Label1 = PlainText::Label(QString(), this);

    Edit1 = new QPlainTextEdit(this);
    Edit1->setGeometry(7, 28, 323, 106);
    Edit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Edit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Edit1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Edit1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Edit1->setTabChangesFocus(true);   // Enter breaks the line, Tab leaves the box
    connect(Edit1, &QPlainTextEdit::textChanged, this, [this] { Guarded([this] { Edit1Change(); }); });

    GroupBox1 = new CheckGroupBox(QString(), this);
    GroupBox1->setGeometry(7, 147, 155, 92);
    Label2 = PlainText::Label(QString(), GroupBox1);
    DateTimePicker1 = datePicker(GroupBox1);
    connect(GroupBox1, &CheckGroupBox::checkBoxClick, this, [this] { Guarded([this] { GroupBox1CheckBoxClick(); }); });

    GroupBox2 = new CheckGroupBox(QString(), this);
    GroupBox2->setGeometry(175, 147, 155, 92);
    Label3 = PlainText::Label(QString(), GroupBox2);
    Label4 = PlainText::Label(QString(), GroupBox2);
    DateTimePicker2 = datePicker(GroupBox2);
    DateTimePicker3 = new Picker<QTimeEdit>(GroupBox2);
    DateTimePicker3->setDisplayFormat(TimeDisplayFormat);
    connect(GroupBox2, &CheckGroupBox::checkBoxClick, this, [this] { Guarded([this] { GroupBox2CheckBoxClick(); }); });

    OKBtn = new QPushButton(this);
    OKBtn->setGeometry(170, 257, 75, 25);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &TNewBox::OKBtnPressed);
    // Ctrl+Enter confirms as in other programs, from any field: in the text
    // box, where Enter alone breaks the line, too. Keypad Enter matches as well.
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto *confirm = new QShortcut(keys, this);
        connect(confirm, &QShortcut::activated, OKBtn, &QPushButton::click);
    }

    CancelBtn = new QPushButton(this);
    CancelBtn->setGeometry(257, 257, 75, 25);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(Edit1, GroupBox1);
    setTabOrder(GroupBox1, DateTimePicker1);
    setTabOrder(DateTimePicker1, GroupBox2);
    setTabOrder(GroupBox2, DateTimePicker2);
    setTabOrder(DateTimePicker2, DateTimePicker3);
    setTabOrder(DateTimePicker3, OKBtn);
    setTabOrder(OKBtn, CancelBtn);

    ApplyTexts(BuiltinTexts);
    connect(&m_core, &Organizer::textsChanged, this, &TNewBox::ApplyTexts);
}

void TNewBox::ApplyTexts(const TextLookup &text)
{
    Label1->setText(text(TextId::NewEditLabel));
    GroupBox1->setTitle(text(TextId::GroupTermin));
    Label2->setText(text(TextId::GroupTerminLabelDate));
    GroupBox2->setTitle(text(TextId::GroupAlarm));
    Label3->setText(text(TextId::GroupAlarmLabelDate));
    Label4->setText(text(TextId::GroupAlarmLabelTime));
    OKBtn->setText(text(TextId::ButtonOk));
    CancelBtn->setText(text(TextId::ButtonCancel));
    // Each field is named by its label, and the two date labels by their
    // group too, so that a screen reader tells the fields apart.
    const auto named = [](QLabel *label, QWidget *field, const QString &group) {
        label->setBuddy(field);
        QStringList parts{group.simplified(), label->text().simplified()};
        parts.removeAll(QString());
        field->setAccessibleName(parts.join(QStringLiteral(", ")));
    };
    named(Label1, Edit1, {});
    named(Label2, DateTimePicker1, GroupBox1->title());
    named(Label3, DateTimePicker2, GroupBox2->title());
    named(Label4, DateTimePicker3, GroupBox2->title());
    fitToFont();
}

void TNewBox::fitToFont()
{
    // The designed labels are 13 pixels high and the pickers 85 wide; a
    // larger platform font gets taller labels and pickers wide enough for a
    // whole date. A wider picker takes room from its labels' side first, so
    // it stays inside its group box. The task label grows upwards, clear of
    // the text box.
    const int h = qMax(13, fontMetrics().height());
    Label1->setGeometry(7, qMin(14, 27 - h), 323, h);

    const int groupInnerRight = GroupBox1->width() - 4;
    int pickerWidth = 85;
    for (QWidget *picker : std::initializer_list<QWidget *>{DateTimePicker1, DateTimePicker2, DateTimePicker3})
        pickerWidth = qMax(pickerWidth, picker->sizeHint().width());
    const int pickerX = qMin(56, groupInnerRight - pickerWidth);
    DateTimePicker1->setGeometry(pickerX, 26, pickerWidth, 21);
    DateTimePicker2->setGeometry(pickerX, 26, pickerWidth, 21);
    DateTimePicker3->setGeometry(pickerX, 56, pickerWidth, 21);

    for (QLabel *label : {Label2, Label3, Label4}) {
        const int pickerTop = label == Label4 ? 56 : 26;
        const int x = qBound(8, pickerX - 1 - label->sizeHint().width(), 14);
        label->setGeometry(x, pickerTop + (21 - h) / 2, pickerX - x, h);
    }
}

void TNewBox::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    CentreOnPrimaryScreen(this);
    const QString dateFormat = DateTexts::DisplayDateFormat();
    DateTimePicker1->setDisplayFormat(dateFormat);
    DateTimePicker2->setDisplayFormat(dateFormat);
    fitToFont();
    Guarded([this] { FormShow(); });
}

void TNewBox::FormShow()
{
    Edit1->setPlainText(QString());
    GroupBox1->setCheckBoxChecked(false);
    DateTimePicker1->setDate(Clock::today());
    GroupBox2->setCheckBoxChecked(false);
    DateTimePicker2->setDate(Clock::today());
    DateTimePicker3->setTime(Noon);
    OKBtn->setEnabled(false);
    const EditHandOver &h = HandOver;
    if (h.DialogMode == DialogMode::New)
        setWindowTitle(m_core.Messages().NewTitleText);
    if (h.DialogMode == DialogMode::Edit) {
        setWindowTitle(m_core.Messages().EditTitleText);
        Edit1->setPlainText(TaskText::toEditor(h.EditText));
        if (!h.EditTermin.isEmpty()) {
            GroupBox1->setCheckBoxChecked(true);
            DateTimePicker1->setDate(DateTexts::StrToDate(h.EditTermin));
        }
        if (!h.EditAlarmDate.isEmpty()) {
            GroupBox2->setCheckBoxChecked(true);
            DateTimePicker2->setDate(DateTexts::StrToDate(h.EditAlarmDate));
            DateTimePicker3->setTime(DateTexts::StrToTime(h.EditAlarmTime));
        }
    }
    Edit1->setFocus();
}

static QString typedText(const QPlainTextEdit *edit)
{
    // The raw text keeps no-break spaces that the plain-text view would turn
    // into blanks; only the block separators become line breaks.
    QString text = edit->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

QString TNewBox::TaskTextToStore() const { return TaskText::fromEditor(TaskText::trimmed(typedText(Edit1))); }

void TNewBox::Edit1Change() { OKBtn->setEnabled(!TaskText::trimmed(typedText(Edit1)).isEmpty()); }

void TNewBox::GroupBox1CheckBoxClick() { DateTimePicker1->setEnabled(GroupBox1->checkBoxChecked()); }

void TNewBox::GroupBox2CheckBoxClick()
{
    if (GroupBox2->checkBoxChecked()) {
        if (GroupBox1->checkBoxChecked() && DateTimePicker1->date() >= Clock::today())
            DateTimePicker2->setDate(DateTimePicker1->date());
        DateTimePicker2->setEnabled(true);
        DateTimePicker3->setEnabled(true);
    } else {
        DateTimePicker2->setEnabled(false);
        DateTimePicker3->setEnabled(false);
    }
}

TaskInput TNewBox::Input() const
{
    TaskInput input;
    input.text = TaskTextToStore();
    if (GroupBox1->checkBoxChecked())
        input.due = DateTimePicker1->date();
    if (GroupBox2->checkBoxChecked()) {
        input.alarmDate = DateTimePicker2->date();
        input.alarmTime = DateTimePicker3->time();
    }
    return input;
}

bool TNewBox::AddsATask() const
{
    return HandOver.DialogMode == DialogMode::New || m_core.Tasks().indexOf(HandOver.Task) < 0;
}

bool TNewBox::FitsTheDataFile()
{
    MessageBoxes::Request box;
    box.parent = this;
    box.caption = ProductName;
    box.icon = MessageBoxes::Icon::Error;
    switch (m_core.Fits(Input(), AddsATask())) {
    case Organizer::Refusal::TooManyTasks:
        box.text = Text::TooManyTasks();
        break;
    case Organizer::Refusal::TooLong:
        box.text = TaskTooLongText(TaskFile::MaxTextBytes);
        break;
    case Organizer::Refusal::None:
        return true;
    }
    MessageBoxes::Show(box);
    Edit1->setFocus();
    return false;
}

void TNewBox::OKBtnPressed()
{
    // A task the data file cannot hold is refused while the dialog still
    // holds the input; past this point the dialog closes whatever happens.
    if (!FitsTheDataFile())
        return;
    setResult(QDialog::Accepted);
    Guarded([this] { OKBtnClick(); });
    done(QDialog::Accepted);
}

void TNewBox::OKBtnClick()
{
    if (HandOver.DialogMode == DialogMode::New) {
        m_core.AddTask(Input());
        return;
    }
    if (m_core.EditTask(HandOver.Task, Input()))
        return;
    // The task left the list while it was being edited: what was typed is
    // not lost but becomes a task of its own, and the person is told.
    m_core.AddTask(Input());
    MessageBoxes::Inform(this, m_core.Messages().TaskGoneAddedText);
}
