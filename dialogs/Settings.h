#pragma once
// The settings dialog. Its controls are filled from the Settings record once,
// at creation; the exit writes the settings keys from them.
#include "settings/SettingsFile.h"
#include <QDialog>

class TSetBox : public QDialog {
    Q_OBJECT
public:
    explicit TSetBox(QWidget *parent = nullptr);
    // The values the settings keys are written from: the first seven from the
    // controls, the sound from the Settings record.
    SettingsRecord SettingsFromControls() const;

private:
    SettingsRecord m_controls;
};
