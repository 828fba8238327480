#include "dialogs/Settings.h"
#include "settings/CurrentSettings.h"

TSetBox::TSetBox(QWidget *parent) : QDialog(parent), m_controls(Settings) {}

SettingsRecord TSetBox::SettingsFromControls() const
{
    // Until the dialog has its controls they hold what start-up read.
    SettingsRecord v = m_controls;
    v.AlarmSound = Settings.AlarmSound;
    v.AlarmSoundFile = Settings.AlarmSoundFile;
    return v;
}
