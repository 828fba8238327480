/*
 * The settings dialog: application check boxes, an alarm sound file, a language choice, and Sync,
 * OK and Cancel buttons. The constructor lays out the controls and fills them once from the core's
 * settings record. Each showing records the controls in m_opened and begins an edit session on the
 * core. While it is open, the alarm sound switch, its file and the language go to the core at
 * once; the other check boxes reach it only on OK, through ApplySettings. Any close but OK puts
 * the controls back from m_opened and cancels the core's edit.
 */
#include "dialogs/Settings.h"
#include "core/Organizer.h"
#include "support/AlarmSound.h"
#include "support/AppException.h"
#include "support/ProgramFolder.h"
#include "widgets/PlainText.h"
#include "widgets/WindowPlacement.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString WaveFilter = QStringLiteral("Wave Files (*.wav)");
constexpr int ButtonWidth = 75;
}

TSetBox::TSetBox(Organizer &core, MainWindowSettings &window, QWidget *parent)
    : QDialog(parent), m_core(core), m_window(window)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    GroupBox2 = new QGroupBox(this);
    // Qt's default tab order follows creation order, so the boxes are created in the order they
    // are laid out, CheckBox3 first.
    CheckBox3 = new QCheckBox(GroupBox2);
    CheckBox1 = new QCheckBox(GroupBox2);
    CheckBox2 = new QCheckBox(GroupBox2);
    CheckBox7 = new QCheckBox(GroupBox2);
    CheckBox4 = new QCheckBox(GroupBox2);
    CheckBox5 = new QCheckBox(GroupBox2);
    CheckBox6 = new QCheckBox(GroupBox2);
    Edit1 = new QLineEdit(GroupBox2);
    SpeedButton1 = new QToolButton(GroupBox2);
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    SpeedButton1->setAutoRaise(true);
    Button1 = new QPushButton(GroupBox2);
    Button1->setAutoDefault(false);

    auto *app = new QVBoxLayout(GroupBox2);
    app->addWidget(CheckBox3);
    app->addWidget(CheckBox1);
    app->addWidget(CheckBox2);
    auto *indent = new QHBoxLayout;
    // The indent is the check indicator's width plus its label spacing, so CheckBox7's box lines
    // up under CheckBox2's text, as the option that depends on it.
    indent->addSpacing(style()->pixelMetric(QStyle::PM_IndicatorWidth)
                       + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing));
    indent->addWidget(CheckBox7);
    app->addLayout(indent);
    app->addWidget(CheckBox4);
    app->addWidget(CheckBox5);
    app->addWidget(CheckBox6);
    auto *sound = new QHBoxLayout;
    // Stretch factor 1 gives the edit all spare width in the row.
    sound->addWidget(Edit1, 1);
    sound->addWidget(SpeedButton1);
    sound->addWidget(Button1);
    app->addLayout(sound);

    GroupBox1 = new QGroupBox(this);
    Label1 = PlainText::Label(QString(), GroupBox1);   // language files may hold any characters
    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->setEditable(false);
    ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto *loc = new QHBoxLayout(GroupBox1);
    loc->addWidget(Label1);
    loc->addWidget(ComboBox1, 1);

    // Made before OK: the keys reach it between the language and OK, as it
    // stands.
    ButtonSync = new QPushButton(this);
    ButtonSync->setAutoDefault(false);
    OKBtn = new QPushButton(this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(this);
    CancelBtn->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ButtonSync);
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);

    auto *all = new QVBoxLayout(this);
    all->addWidget(GroupBox2);
    all->addWidget(GroupBox1);
    all->addLayout(buttons);
    all->setSizeConstraint(QLayout::SetFixedSize);   // a fixed border, sized to its texts

    connect(CheckBox2, &QCheckBox::clicked, this, [this] { Guarded([this] { CheckBox2Click(); }); });
    connect(CheckBox6, &QCheckBox::clicked, this, [this] { Guarded([this] { CheckBox6Click(); }); });
    connect(Edit1, &QLineEdit::textChanged, this, [this] { Guarded([this] { Edit1Change(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { Button1Click(); }); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { Guarded([this] { SpeedButton1Click(); }); });
    // activated fires only on a user's choice, not on setCurrentIndex in FormCreate or putBack, so
    // refilling the list never chooses a language.
    connect(ComboBox1, &QComboBox::activated, this, [this] { Guarded([this] { ComboBox1Click(); }); });
    connect(ButtonSync, &QPushButton::clicked, this, [this] {
        // With no OpenSync set, the button does nothing.
        if (OpenSync)
            Guarded([this] { OpenSync(); });
    });
    connect(OKBtn, &QPushButton::clicked, this, &TSetBox::OKBtnPressed);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    OpenDialog1.Filter = WaveFilter;
    ApplyTexts(BuiltinTexts);
    connect(&m_core, &Organizer::textsChanged, this, &TSetBox::ApplyTexts);
    // FormCreate runs once, not on each showing; later showings keep what the controls hold, and a
    // cancel restores it.
    Guarded([this] { FormCreate(); });
}

void TSetBox::ApplyTexts(const TextLookup &text)
{
    // A language picked while the dialog is open must not make it jump: it
    // keeps its width (growing only for texts that need more, about its
    // middle) and its place.
    const bool open = isVisible();
    const QRect before = geometry();
    // Pinning the group box at its current width lets the layout grow for longer texts but never
    // shrink.
    if (open)
        GroupBox2->setMinimumWidth(GroupBox2->width());

    setWindowTitle(text(TextId::SettingsTitle));
    GroupBox2->setTitle(text(TextId::GroupApplication));
    CheckBox3->setText(text(TextId::CheckboxAutorun));
    CheckBox1->setText(text(TextId::CheckboxStayOnTop));
    CheckBox2->setText(text(TextId::CheckboxTrayIcon));
    CheckBox7->setText(text(TextId::CheckboxTrayIconStart));
    CheckBox4->setText(text(TextId::CheckboxScreenMagnet));
    CheckBox5->setText(text(TextId::CheckboxNoTerminSort));
    CheckBox6->setText(text(TextId::CheckboxAlarmSound));
    Button1->setText(text(TextId::ButtonBrowseAlarmSound));
    GroupBox1->setTitle(text(TextId::GroupLocalization));
    Label1->setText(text(TextId::LabelLanguage));
    ButtonSync->setText(text(TextId::PopupSync));
    OKBtn->setText(text(TextId::ButtonOk));
    CancelBtn->setText(text(TextId::ButtonCancel));
    // Each button is at least 75 pixels wide, or wider if its text needs it.
    for (QPushButton *b : {OKBtn, CancelBtn})
        b->setMinimumWidth(qMax(ButtonWidth, b->sizeHint().width()));

    if (open) {
        layout()->activate();
        if (width() != before.width())
            move(x() - (width() - before.width()) / 2, y());
    }
}

void TSetBox::FormCreate()
{
    const SettingsRecord &s = m_core.Settings();
    CheckBox3->setChecked(s.AutoRun);
    CheckBox1->setChecked(s.StayOnTop);
    CheckBox2->setChecked(s.TrayIcon);
    CheckBox7->setChecked(s.TrayIconStart);
    CheckBox4->setChecked(s.ScreenMagnet);
    CheckBox5->setChecked(s.NoTerminSortEnd);
    CheckBox6->setChecked(s.AlarmSound);
    // The start-in-tray option is only usable while the tray icon is on.
    CheckBox7->setEnabled(s.TrayIcon);
    for (QWidget *w : {static_cast<QWidget *>(Edit1), static_cast<QWidget *>(SpeedButton1),
                       static_cast<QWidget *>(Button1)})
        w->setEnabled(s.AlarmSound);
    {
        // Filling is no edit by the user: the record keeps its sound file.
        const QSignalBlocker quiet(Edit1);
        setEdit1(s.AlarmSoundFile);
    }

    ComboBox1->clear();
    // An installed program lists the shipped languages too, after the
    // user's own; a folder of its own lists just itself.
    const QStringList names = Organizer::LanguageNames(SharedFolders());
    ComboBox1->addItems(names);
    const std::optional<QString> shown = Organizer::LanguageShown(names, s.Language);
    // A language with no match in the list gives index -1, so no item is shown. The cast narrows
    // indexOf's qsizetype.
    ComboBox1->setCurrentIndex(shown ? int(names.indexOf(*shown)) : -1);
}

void TSetBox::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // The snapshot is taken before BeginSettingsEdit. Spontaneous shows, such as restoring from
    // minimised, return early above, so they never overwrite it mid-edit.
    m_opened = Opened{SettingsFromControls(), ComboBox1->currentIndex(), OpenDialog1.FileName};
    m_core.BeginSettingsEdit();
    GroupBox2->setMinimumWidth(0);   // each opening fits the texts of its language
    layout()->activate();
    CentreOnPrimaryScreen(this);
    Guarded([this] { FormShow(); });
}

void TSetBox::FormShow() { OKBtn->setFocus(); }

void TSetBox::CheckBox2Click() { CheckBox7->setEnabled(CheckBox2->isChecked()); }

void TSetBox::CheckBox6Click()
{
    m_core.SetAlarmSound(CheckBox6->isChecked());
    // The enabled state follows the value the core holds after the call, not the box.
    const bool on = m_core.Settings().AlarmSound;
    Edit1->setEnabled(on);
    SpeedButton1->setEnabled(on);
    Button1->setEnabled(on);
}

void TSetBox::Edit1Change()
{
    m_core.SetAlarmSoundFile(Edit1->text());
    // This runs on every keystroke, so the core's sound file tracks the typed text while the
    // dialog is open.
    PlainText::SetToolTip(Edit1, Edit1->text());
}

void TSetBox::setEdit1(const QString &text)
{
    Edit1->setText(text);
    PlainText::SetToolTip(Edit1, text);
}

void TSetBox::Button1Click()
{
    if (OpenDialog1.Execute(this))
        m_core.SetAlarmSoundFile(OpenDialog1.FileName);
    // The edit is refreshed from the core's value whether or not a file was picked. Signals are
    // not blocked here, so the change handler hands the same file back to the core.
    setEdit1(m_core.Settings().AlarmSoundFile);
}

void TSetBox::SpeedButton1Click() { PlayAlarmSound(WavePlayer2, m_core.Settings().AlarmSoundFile); }

void TSetBox::ComboBox1Click() { m_core.ChooseLanguage(ComboBox1->currentText()); }

SettingsRecord TSetBox::SettingsFromControls() const
{
    SettingsRecord v;
    v.Language = ComboBox1->currentText();
    v.StayOnTop = CheckBox1->isChecked();
    v.TrayIcon = CheckBox2->isChecked();
    v.TrayIconStart = CheckBox7->isChecked();
    v.AutoRun = CheckBox3->isChecked();
    v.ScreenMagnet = CheckBox4->isChecked();
    v.NoTerminSortEnd = CheckBox5->isChecked();
    // The sound switch and file were already applied to the core live, so the core's values are
    // taken, not the controls'.
    v.AlarmSound = m_core.Settings().AlarmSound;
    v.AlarmSoundFile = m_core.Settings().AlarmSoundFile;
    return v;
}

void TSetBox::done(int result)
{
    // Cancel, Esc and the close button all arrive here without Accepted. Without a snapshot from a
    // showing, nothing is put back.
    if (result != QDialog::Accepted && m_opened)
        Guarded([this] { putBack(); });
    m_opened.reset();
    // The edit session ends on every close, after any cancel has run.
    m_core.EndSettingsEdit();
    QDialog::done(result);
}

void TSetBox::putBack()
{
    const Opened opened = *m_opened;
    const SettingsRecord &c = opened.controls;
    CheckBox3->setChecked(c.AutoRun);
    CheckBox1->setChecked(c.StayOnTop);
    CheckBox2->setChecked(c.TrayIcon);
    CheckBox7->setChecked(c.TrayIconStart);
    CheckBox4->setChecked(c.ScreenMagnet);
    CheckBox5->setChecked(c.NoTerminSortEnd);
    CheckBox6->setChecked(c.AlarmSound);
    // setChecked does not emit clicked, so the dependent enabling is rerun by hand.
    CheckBox2Click();
    ComboBox1->setCurrentIndex(opened.languageIndex);
    OpenDialog1.FileName = opened.browsedFile;

    // The controls are restored first, then the core's edit is cancelled. The sound box then takes
    // the core's value, and CheckBox6Click hands it back and re-enables the file controls to
    // match.
    m_core.CancelSettingsEdit();
    CheckBox6->setChecked(m_core.Settings().AlarmSound);
    CheckBox6Click();
    {
        // Blocked, so the restored file is not sent to the core as a fresh edit.
        const QSignalBlocker quiet(Edit1);
        setEdit1(m_core.Settings().AlarmSoundFile);
    }
}

void TSetBox::OKBtnPressed()
{
    // The dialog closes with OK whatever the steps of OK run into.
    setResult(QDialog::Accepted);
    // Guarded catches a failing OKBtnClick, so done is still reached. Because done sees Accepted,
    // putBack does not undo the applied settings.
    Guarded([this] { OKBtnClick(); });
    done(QDialog::Accepted);
}

// The main window's settings object is passed along, so applying can reach window options such as
// staying on top.
void TSetBox::OKBtnClick() { m_core.ApplySettings(SettingsFromControls(), m_window); }
