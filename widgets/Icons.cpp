#include "widgets/Icons.h"
#include "BuildSettings.h"
#include <QString>

// The resources live in a static library: register them before first use.
static void initResources() { Q_INIT_RESOURCE(resources); }

namespace Icons {
static QIcon load(const char *name)
{
    static const bool registered = (initResources(), true);
    Q_UNUSED(registered);
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name)));
}

// The installed theme's icon when there is one (a packager may ship a
// better one), our own artwork otherwise.
QIcon application() { return QIcon::fromTheme(BuildSettings::AppId, load("tidemarkpost")); }
QIcon bellYellow() { return load("bell-yellow"); }
QIcon bellGrey() { return load("bell-grey"); }
QIcon command(int index)
{
    static const char *const names[] = {"new", "edit", "delete", "settings", "about", "end"};
    return (index >= 0 && index < 6) ? load(names[index]) : QIcon();
}
}
