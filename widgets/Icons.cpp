#include "widgets/Icons.h"
#include "BuildSettings.h"
#include <QString>

// The resources live in a static library: register them before first use.
static void initResources() { Q_INIT_RESOURCE(resources); }

namespace Icons {
static QString path(const char *name)
{
    static const bool registered = (initResources(), true);
    Q_UNUSED(registered);
    return QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name));
}

static QIcon load(const char *name) { return QIcon(path(name)); }

// The installed theme's icon when there is one (a packager may ship a
// better one), our own artwork otherwise.
QIcon application() { return QIcon::fromTheme(BuildSettings::AppId, load("tidemarkpost")); }
// A bell on a selected row is drawn as it is: the style's tint for selected
// icons turns the yellow olive, too close to the grey of a done task.
static QIcon sameWhenSelected(const char *name)
{
    QIcon icon = load(name);
    icon.addFile(path(name), QSize(), QIcon::Selected);
    return icon;
}

QIcon bellYellow() { return sameWhenSelected("bell-yellow"); }
QIcon bellGrey() { return sameWhenSelected("bell-grey"); }
QIcon command(int index)
{
    static const char *const names[] = {"new", "edit", "delete", "settings", "about", "end"};
    return (index >= 0 && index < 6) ? load(names[index]) : QIcon();
}
QIcon find() { return load("find"); }
}
