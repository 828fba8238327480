#include "settings/SettingsFile.h"
#include "platform/IniFile.h"
// Placeholder until the settings file lands.
namespace SettingsFile {
SettingsRecord ReadSettingsSection(const IniFile &) { return {}; }
void WriteSettingsSection(IniFile &, const SettingsRecord &) {}
}
