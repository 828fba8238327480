#pragma once
// The settings dialog. Made once at start-up, it fills its controls from the
// Settings record then. OK has the core object apply the settings (the
// window behaviours, the start at login) and write the settings section;
// Storno (Esc, the close box) puts every control and the settings the
// controls change at once back as they were when the dialog opened, so the
// controls always show what is in force.
#include "i18n/Texts.h"
#include "platform/WavePlayer.h"
#include "settings/SettingsFile.h"
#include "widgets/OpenFileDialog.h"
#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class MainWindowSettings;
class Organizer;

class TSetBox : public QDialog {
    Q_OBJECT
public:
    TSetBox(Organizer &core, MainWindowSettings &window, QWidget *parent = nullptr);

    void ApplyTexts(const TextLookup &text);

    // The values the settings keys are written from: the first seven from the
    // controls, the alarm sound and its file from the Settings record.
    SettingsRecord SettingsFromControls() const;

    QGroupBox *GroupBox2 = nullptr;
    QCheckBox *CheckBox3 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QCheckBox *CheckBox2 = nullptr;
    QCheckBox *CheckBox7 = nullptr;
    QCheckBox *CheckBox4 = nullptr;
    QCheckBox *CheckBox5 = nullptr;
    QCheckBox *CheckBox6 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QPushButton *Button1 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QLabel *Label1 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    // Opens the sync account dialog (the owner of the windows sets it).
    QPushButton *ButtonSync = nullptr;
    std::function<void()> OpenSync;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    OpenFileDialog OpenDialog1;
    WavePlayer WavePlayer2;

    // The handlers. OKBtnClick raises its failures; the events that run the
    // handlers hand failures to the unexpected-error handler.
    void FormCreate();
    void FormShow();
    void CheckBox2Click();
    void CheckBox6Click();
    void Edit1Change();
    void Button1Click();
    void SpeedButton1Click();
    void ComboBox1Click();
    void OKBtnClick();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void OKBtnPressed();
    void setEdit1(const QString &text);
    void putBack();

    // What the controls showed when the dialog opened, for Storno to put back.
    struct Opened {
        SettingsRecord controls;
        int languageIndex = -1;
        QString browsedFile;
    };
    std::optional<Opened> m_opened;

    Organizer &m_core;
    MainWindowSettings &m_window;
};
