#include "settings/SyncSettings.h"
#include "platform/IniFile.h"
#include <algorithm>

QString SyncAccount::secretKey() const
{
    return user + QLatin1Char('@') + server.toString(QUrl::RemoveUserInfo | QUrl::StripTrailingSlash);
}

namespace SyncSettings {

SyncAccount Read(const IniFile &ini)
{
    SyncAccount a;
    a.server = QUrl(ini.ReadString(Section, KeyServer, QString()));
    a.user = ini.ReadString(Section, KeyUser, QString());
    a.list = QUrl(ini.ReadString(Section, KeyList, QString()));
    a.listName = ini.ReadString(Section, KeyListName, QString());
    const int interval = ini.ReadInteger(Section, KeyInterval, DefaultInterval);
    a.intervalMinutes = std::ranges::find(Intervals, interval) != std::end(Intervals) ? interval : DefaultInterval;
    return a;
}

void Write(IniFile &ini, const SyncAccount &account)
{
    ini.WriteString(Section, KeyServer, account.server.toString());
    ini.WriteString(Section, KeyUser, account.user);
    ini.WriteString(Section, KeyList, account.list.toString());
    ini.WriteString(Section, KeyListName, account.listName);
    ini.WriteInteger(Section, KeyInterval, account.intervalMinutes);
}
}
