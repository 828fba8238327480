/*
 * Resolve decides from the program file's path whether the program runs installed or from a folder
 * of its own, and FindFile looks a name up in the resulting folder list.
 */
#include "platform/InstallLayout.h"

#include <QDir>
#include <QFileInfo>

namespace InstallLayout {

static QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

Environment Environment::fromProcess()
{
    return {qEnvironmentVariable("XDG_DATA_HOME"), qEnvironmentVariable("HOME")};
}

Layout Resolve(const QString &programFile, const Environment &env)
{
    const QFileInfo program(programFile);
    const QString binFolder = QDir::cleanPath(program.absolutePath());
    Layout layout;

    const QFileInfo bin(binFolder);
    const QString shared = QDir::cleanPath(bin.absolutePath() + QStringLiteral("/share/") + SharedFolderName);
    // Both conditions are needed: the program's folder is named bin and
    // <prefix>/share/tidemarkpost exists as a folder, e.g. /usr/bin/x beside
    // /usr/share/tidemarkpost/.
    if (bin.fileName() == QLatin1String("bin") && QFileInfo(shared).isDir()) {
        // The XDG rules say a relative or empty XDG_DATA_HOME is to be ignored.
        QString dataHome = env.xdgDataHome;
        if (dataHome.isEmpty() || QDir::isRelativePath(dataHome))
            dataHome = env.home + QStringLiteral("/.local/share");
        layout.installed = true;
        layout.programFolder = withSlash(QDir::cleanPath(dataHome + QLatin1Char('/') + UserFolderName));
        // The user's folder comes first, so FindFile prefers a file the user placed there over the
        // shipped one.
        layout.sharedFolders = {layout.programFolder, withSlash(shared)};
        return layout;
    }

    layout.programFolder = withSlash(binFolder);
    layout.sharedFolders = {layout.programFolder};
    return layout;
}

QString FindFile(const QStringList &folders, const QString &name)
{
    // Empty or absolute names, and an empty folder list, come back unchanged.
    if (name.isEmpty() || QDir::isAbsolutePath(name) || folders.isEmpty())
        return name;
    for (const QString &folder : folders) {
        const QString path = withSlash(folder) + name;
        if (QFileInfo(path).isFile())
            return path;
    }
    return withSlash(folders.first()) + name;
}

}
