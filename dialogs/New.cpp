#include "dialogs/New.h"
#include "app/TaskListView.h"
#include "app/Unit1.h"
#include "app/Unit1Globals.h"
#include "i18n/Texts.h"
#include "platform/CheckGroupBox.h"
#include "platform/Clock.h"
#include "platform/DateTexts.h"
#include "platform/MessageBoxes.h"
#include "platform/TextCodec.h"
#include "support/AppException.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskModel.h"
#include "platform/WindowPlacement.h"
#include <QDateEdit>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimeEdit>

namespace {
namespace Text {
const QString Caption = QStringLiteral("Úloha");
const QString TaskLabel = QStringLiteral("Úloha");
const QString TerminGroup = QStringLiteral("Termín");
const QString AlarmGroup = QStringLiteral("Alarm ");
const QString DateLabel = QStringLiteral("Dátum");
const QString TimeLabel = QStringLiteral("Čas");
const QString Ok = QStringLiteral("OK");
const QString Cancel = QStringLiteral("Storno");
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

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);   // language files may hold any characters
    return label;
}

// Tab leaves a picker at once, as from any other field; the arrow keys and
// the separators move between its day, month and year.
template <typename Edit>
class Picker : public Edit {
public:
    using Edit::Edit;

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

namespace TaskText {
QString toEditor(const QString &stored)
{
    QString s = stored;
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

QString fromEditor(const QString &edited)
{
    QString s = edited;
    s.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return s;
}

QString trimmed(const QString &text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}
}

TNewBox::TNewBox(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(Text::Caption);
    setFixedSize(DesignedClientWidth, DesignedClientHeight);

    Label1 = plainLabel(Text::TaskLabel, this);

    Edit1 = new QPlainTextEdit(this);
    Edit1->setGeometry(7, 28, 323, 106);
    Edit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Edit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Edit1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Edit1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Edit1->setTabChangesFocus(true);   // Enter breaks the line, Tab leaves the box
    connect(Edit1, &QPlainTextEdit::textChanged, this, [this] { Guarded([this] { Edit1Change(); }); });

    GroupBox1 = new CheckGroupBox(Text::TerminGroup, this);
    GroupBox1->setGeometry(7, 147, 155, 92);
    Label2 = plainLabel(Text::DateLabel, GroupBox1);
    DateTimePicker1 = datePicker(GroupBox1);
    connect(GroupBox1, &CheckGroupBox::checkBoxClick, this, [this] { Guarded([this] { GroupBox1CheckBoxClick(); }); });

    GroupBox2 = new CheckGroupBox(Text::AlarmGroup, this);
    GroupBox2->setGeometry(175, 147, 155, 92);
    Label3 = plainLabel(Text::DateLabel, GroupBox2);
    Label4 = plainLabel(Text::TimeLabel, GroupBox2);
    DateTimePicker2 = datePicker(GroupBox2);
    DateTimePicker3 = new Picker<QTimeEdit>(GroupBox2);
    DateTimePicker3->setDisplayFormat(TimeDisplayFormat);
    connect(GroupBox2, &CheckGroupBox::checkBoxClick, this, [this] { Guarded([this] { GroupBox2CheckBoxClick(); }); });

    OKBtn = new QPushButton(Text::Ok, this);
    OKBtn->setGeometry(170, 257, 75, 25);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &TNewBox::OKBtnPressed);

    CancelBtn = new QPushButton(Text::Cancel, this);
    CancelBtn->setGeometry(257, 257, 75, 25);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(Edit1, GroupBox1);
    setTabOrder(GroupBox1, DateTimePicker1);
    setTabOrder(DateTimePicker1, GroupBox2);
    setTabOrder(GroupBox2, DateTimePicker2);
    setTabOrder(DateTimePicker2, DateTimePicker3);
    setTabOrder(DateTimePicker3, OKBtn);
    setTabOrder(OKBtn, CancelBtn);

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

QString TNewBox::PickerDateFormat(const QByteArray &strftimeFormat)
{
    QString out;
    QString literal;
    auto flushLiteral = [&] {
        // Letters in a Qt format are fields unless quoted; a quote of its
        // own is written as two quotes outside any quoted run.
        bool quoted = false;
        for (const QChar c : std::as_const(literal)) {
            if (c == QLatin1Char('\'')) {
                if (quoted)
                    out += QLatin1Char('\'');
                quoted = false;
                out += QLatin1String("''");
                continue;
            }
            if (c.isLetter() && !quoted) {
                out += QLatin1Char('\'');
                quoted = true;
            }
            out += c;
        }
        if (quoted)
            out += QLatin1Char('\'');
        literal.clear();
    };
    auto field = [&](const QString &f) {
        flushLiteral();
        out += f;
    };

    const QString in = QString::fromUtf8(strftimeFormat);
    for (qsizetype i = 0; i < in.size(); ++i) {
        const QChar c = in.at(i);
        if (c != QLatin1Char('%') || i + 1 >= in.size()) {
            literal += c;
            continue;
        }
        ++i;
        // GNU flags, a field width and the E/O modifiers: only "-" (no
        // padding) changes what the picker shows.
        bool unpadded = false;
        while (i < in.size() && QStringLiteral("-_0^#").contains(in.at(i))) {
            unpadded = unpadded || in.at(i) == QLatin1Char('-');
            ++i;
        }
        while (i < in.size() && in.at(i).isDigit())
            ++i;
        if (i < in.size() && (in.at(i) == QLatin1Char('E') || in.at(i) == QLatin1Char('O')))
            ++i;
        if (i >= in.size())
            break;
        switch (in.at(i).unicode()) {
        case 'd': field(unpadded ? QStringLiteral("d") : QStringLiteral("dd")); break;
        case 'e': field(QStringLiteral("d")); break;
        case 'm': field(unpadded ? QStringLiteral("M") : QStringLiteral("MM")); break;
        case 'y':
        case 'Y':
        case 'g':
        case 'G': field(QStringLiteral("yyyy")); break;
        case 'b':
        case 'h': field(QStringLiteral("MMM")); break;
        case 'B': field(QStringLiteral("MMMM")); break;
        case 'a': field(QStringLiteral("ddd")); break;
        case 'A': field(QStringLiteral("dddd")); break;
        case 'D': field(QStringLiteral("MM/dd/yyyy")); break;
        case 'F': field(QStringLiteral("yyyy-MM-dd")); break;
        case 'n': literal += QLatin1Char(' '); break;
        case 't': literal += QLatin1Char(' '); break;
        case '%': literal += QLatin1Char('%'); break;
        default: break;   // nothing a date picker can show
        }
    }
    flushLiteral();
    const bool hasField = out.contains(QLatin1Char('d')) || out.contains(QLatin1Char('M')) || out.contains(QLatin1Char('y'));
    return hasField ? out : QStringLiteral("yyyy-MM-dd");
}

void TNewBox::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    CentreOnPrimaryScreen(this);
    const QString dateFormat = PickerDateFormat(DateTexts::formats().dateFormat);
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
    if (DialogMode == DialogModeNew)
        setWindowTitle(NewTitleText);
    if (DialogMode == DialogModeEdit) {
        setWindowTitle(EditTitleText);
        Edit1->setPlainText(TaskText::toEditor(EditText));
        if (!EditTermin.isEmpty()) {
            GroupBox1->setCheckBoxChecked(true);
            DateTimePicker1->setDate(DateTexts::StrToDate(EditTermin));
        }
        if (!EditAlarmDate.isEmpty()) {
            GroupBox2->setCheckBoxChecked(true);
            DateTimePicker2->setDate(DateTexts::StrToDate(EditAlarmDate));
            DateTimePicker3->setTime(DateTexts::StrToTime(EditAlarmTime));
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

bool TNewBox::FitsTheDataFile()
{
    MessageBoxes::Request box;
    box.parent = this;
    box.caption = ProductName;
    box.icon = MessageBoxes::Icon::Error;
    if (DialogMode == DialogModeNew && Form1->Tasks->count() >= TaskFile::MaxRows)
        box.text = Text::TooManyTasks();
    else if (TextCodec::encode(TaskTextToStore()).size() > TaskFile::MaxTextBytes)
        box.text = TaskFile::TextTooLongText();
    else
        return true;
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
    const QByteArray caption = TextCodec::encode(TaskTextToStore());
    const QByteArray termin =
        GroupBox1->checkBoxChecked() ? TextCodec::encode(DateTexts::DateToStr(DateTimePicker1->date())) : QByteArray();
    QByteArray alarmDate, alarmTime;
    qint32 icon = TaskRow::NoAlarm;
    if (GroupBox2->checkBoxChecked()) {
        alarmDate = TextCodec::encode(DateTexts::DateToStr(DateTimePicker2->date()));
        alarmTime = TextCodec::encode(DateTexts::TimeToStr(DateTimePicker3->time()));
        icon = TaskRow::BellYellow;
    }
    auto fill = [&](TaskRow &row) {
        row.Caption = caption;
        while (row.SubItems.size() < 3)
            row.SubItems.append(QByteArray());
        row.SubItems[TaskRow::Termin] = termin;
        row.SubItems[TaskRow::AlarmDate] = alarmDate;
        row.SubItems[TaskRow::AlarmTime] = alarmTime;
        row.ImageIndex = icon;
    };

    if (DialogMode == DialogModeNew) {
        TaskRow row;
        fill(row);
        Form1->Tasks->appendRow(row);
    }
    if (DialogMode == DialogModeEdit) {
        const int selected = Form1->ListView1->selectedRow();
        if (selected >= 0) {
            TaskRow row = Form1->Tasks->row(selected);
            fill(row);
            Form1->Tasks->setRow(selected, row);
        }
    }
    Form1->SortRows();
    Form1->RebuildAlarms();
}
