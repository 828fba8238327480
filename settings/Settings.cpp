#include "settings/Settings.h"
#include "app/Unit1Globals.h"

TSetBox::TSetBox(QWidget *parent) : QDialog(parent), m_controls(CurrentSettings()) {}

SettingsRecord TSetBox::SettingsFromControls() const
{
    // Until the dialog has its controls they hold what start-up read.
    SettingsRecord v = m_controls;
    v.AlarmSound = AlarmSound;
    v.AlarmSoundFile = AlarmSoundFile;
    return v;
}
