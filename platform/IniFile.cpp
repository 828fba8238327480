#include "platform/IniFile.h"
// Placeholder until the INI layer lands.
IniFile::IniFile(const QString &path) : m_path(path) {}
QString IniFile::ReadString(const QString &, const QString &, const QString &def) const { return def; }
int IniFile::ReadInteger(const QString &, const QString &, int def) const { return def; }
bool IniFile::ReadBool(const QString &, const QString &, bool def) const { return def; }
void IniFile::WriteString(const QString &, const QString &, const QString &) {}
void IniFile::WriteInteger(const QString &, const QString &, int) {}
void IniFile::WriteBool(const QString &, const QString &, bool) {}
void IniFile::UpdateFile() {}
