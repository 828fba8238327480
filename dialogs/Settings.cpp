#include "dialogs/Settings.h"
#include "BuildSettings.h"
#include "settings/Autostart.h"
#include "settings/CurrentSettings.h"
#include "i18n/Language.h"
#include "platform/IniFile.h"
#include "support/AlarmSound.h"
#include "support/AppException.h"
#include "support/ProgramFolder.h"
#include "tasks/TaskList.h"
#include "widgets/PlainText.h"
#include "widgets/WindowPlacement.h"
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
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
const QString LanguageSuffix = QStringLiteral(".lng");
constexpr int ButtonWidth = 75;
}

TSetBox::TSetBox(TaskList &list, QWidget *parent) : QDialog(parent), m_list(list)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    GroupBox2 = new QGroupBox(this);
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
    indent->addSpacing(style()->pixelMetric(QStyle::PM_IndicatorWidth)
                       + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing));
    indent->addWidget(CheckBox7);
    app->addLayout(indent);
    app->addWidget(CheckBox4);
    app->addWidget(CheckBox5);
    app->addWidget(CheckBox6);
    auto *sound = new QHBoxLayout;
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

    OKBtn = new QPushButton(this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(this);
    CancelBtn->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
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
    connect(ComboBox1, &QComboBox::activated, this, [this] { Guarded([this] { ComboBox1Click(); }); });
    connect(OKBtn, &QPushButton::clicked, this, &TSetBox::OKBtnPressed);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    OpenDialog1.Filter = WaveFilter;
    ApplyTexts(BuiltinTexts);
    Guarded([this] { FormCreate(); });
}

void TSetBox::ApplyTexts(const TextLookup &text)
{
    // A language picked while the dialog is open must not make it jump: it
    // keeps its width (growing only for texts that need more, about its
    // middle) and its place.
    const bool open = isVisible();
    const QRect before = geometry();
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
    OKBtn->setText(text(TextId::ButtonOk));
    CancelBtn->setText(text(TextId::ButtonCancel));
    for (QPushButton *b : {OKBtn, CancelBtn})
        b->setMinimumWidth(qMax(ButtonWidth, b->sizeHint().width()));

    if (open) {
        layout()->activate();
        if (width() != before.width())
            move(x() - (width() - before.width()) / 2, y());
    }
}

QStringList TSetBox::LanguageNames(const QStringList &folders)
{
    // File names are case-sensitive here and a language is opened as its
    // name + ".lng", so only that spelling of the extension is listed.
    QStringList names;
    for (const QString &folder : folders) {
        const QDir dir(folder, QStringLiteral("*") + LanguageSuffix, QDir::Unsorted,
                       QDir::Files | QDir::Hidden | QDir::CaseSensitive);
        for (const QString &file : dir.entryList()) {
            const QString name = file.chopped(LanguageSuffix.size());
            if (!names.contains(name))
                names << name;
        }
    }
    return names;
}

void TSetBox::FormCreate()
{
    const SettingsRecord &s = Settings;
    CheckBox3->setChecked(s.AutoRun);
    CheckBox1->setChecked(s.StayOnTop);
    CheckBox2->setChecked(s.TrayIcon);
    CheckBox7->setChecked(s.TrayIconStart);
    CheckBox4->setChecked(s.ScreenMagnet);
    CheckBox5->setChecked(s.NoTerminSortEnd);
    CheckBox6->setChecked(s.AlarmSound);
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
    QStringList names = LanguageNames(SharedFolders());
    // The built-in texts are a language too, with or without their file: the
    // way back to them must never be editing the settings file.
    if (!names.contains(Language::BuiltinName, Qt::CaseInsensitive))
        names << Language::BuiltinName;
    ComboBox1->addItems(names);
    int selected = -1;
    for (int i = 0; i < ComboBox1->count() && selected < 0; ++i)
        if (ComboBox1->itemText(i).compare(s.Language, Qt::CaseInsensitive) == 0)
            selected = i;
    // No language chosen yet shows the built-in texts, so it shows as theirs.
    if (selected < 0 && s.Language.isEmpty())
        selected = ComboBox1->findText(Language::BuiltinName, Qt::MatchFixedString);
    ComboBox1->setCurrentIndex(selected);
}

void TSetBox::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    m_opened = Opened{SettingsFromControls(), ComboBox1->currentIndex(), Settings, OpenDialog1.FileName};
    GroupBox2->setMinimumWidth(0);   // each opening fits the texts of its language
    layout()->activate();
    CentreOnPrimaryScreen(this);
    Guarded([this] { FormShow(); });
}

void TSetBox::FormShow() { OKBtn->setFocus(); }

void TSetBox::CheckBox2Click() { CheckBox7->setEnabled(CheckBox2->isChecked()); }

void TSetBox::CheckBox6Click()
{
    Settings.AlarmSound = CheckBox6->isChecked();
    Edit1->setEnabled(Settings.AlarmSound);
    SpeedButton1->setEnabled(Settings.AlarmSound);
    Button1->setEnabled(Settings.AlarmSound);
}

void TSetBox::Edit1Change()
{
    Settings.AlarmSoundFile = Edit1->text();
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
        Settings.AlarmSoundFile = OpenDialog1.FileName;
    setEdit1(Settings.AlarmSoundFile);
}

void TSetBox::SpeedButton1Click() { PlayAlarmSound(WavePlayer2, Settings.AlarmSoundFile); }

void TSetBox::ComboBox1Click()
{
    Settings.Language = ComboBox1->currentText();
    m_list.ApplyLanguage();
}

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
    v.AlarmSound = Settings.AlarmSound;
    v.AlarmSoundFile = Settings.AlarmSoundFile;
    return v;
}

SettingsRecord TSetBox::SettingsInForce() const
{
    if (!m_opened)
        return SettingsFromControls();
    SettingsRecord v = m_opened->controls;
    v.AlarmSound = m_opened->record.AlarmSound;
    v.AlarmSoundFile = m_opened->record.AlarmSoundFile;
    return v;
}

void TSetBox::done(int result)
{
    if (result != QDialog::Accepted && m_opened)
        Guarded([this] { putBack(); });
    m_opened.reset();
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
    CheckBox2Click();
    ComboBox1->setCurrentIndex(opened.languageIndex);
    OpenDialog1.FileName = opened.browsedFile;

    const QString shownLanguage = Settings.Language;
    Settings.Language = opened.record.Language;
    Settings.AlarmSound = opened.record.AlarmSound;
    Settings.AlarmSoundFile = opened.record.AlarmSoundFile;
    CheckBox6Click();
    {
        const QSignalBlocker quiet(Edit1);
        setEdit1(Settings.AlarmSoundFile);
    }
    if (Settings.Language != shownLanguage)
        m_list.ApplyLanguage();
}

void TSetBox::OKBtnPressed()
{
    // The dialog closes with OK whatever the steps of OK run into.
    setResult(QDialog::Accepted);
    Guarded([this] { OKBtnClick(); });
    done(QDialog::Accepted);
}

void TSetBox::OKBtnClick()
{
    m_list.ApplyStayOnTop(CheckBox1->isChecked());
    m_list.ApplyTrayIcon(CheckBox2->isChecked());
    const QString entry = Autostart::EntryPath(Autostart::Environment::fromProcess());
    if (CheckBox3->isChecked())
        Autostart::Register(entry, QCoreApplication::applicationFilePath(), BuildSettings::AppId);
    else
        Autostart::Unregister(entry);
    m_list.ApplyScreenMagnet(CheckBox4->isChecked());
    IniFile ini(ProgramFolder() + SettingsFile::FileName);
    SettingsFile::WriteSettingsSection(ini, SettingsFromControls());
    ini.UpdateFile();
}
