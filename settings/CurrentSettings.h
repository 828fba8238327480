#pragma once
// The Settings record in force while the program runs: read at start-up,
// changed by the settings dialog, written at exit.
#include "settings/SettingsFile.h"

inline SettingsRecord Settings;
