#include "settings/SyncSettings.h"
#include "platform/IniFile.h"
#include <algorithm>

QString SyncAccount::secretKey() const
{
    // The same account whether its address was typed with a final slash or
    // not (Qt keeps the slash of a bare host's root path).
    QString address = server.toString(QUrl::RemoveUserInfo | QUrl::StripTrailingSlash);
    if (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return user + QLatin1Char('@') + address;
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
    // An address typed with its password in it (https://user:pw@host/)
    // leaves the password out of the file.
    ini.WriteString(Section, KeyServer, account.server.toString(QUrl::RemoveUserInfo));
    ini.WriteString(Section, KeyUser, account.user);
    ini.WriteString(Section, KeyList, account.list.toString(QUrl::RemoveUserInfo));
    ini.WriteString(Section, KeyListName, account.listName);
    ini.WriteInteger(Section, KeyInterval, account.intervalMinutes);
}
}
