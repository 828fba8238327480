#pragma once
// Where the program keeps its files. A program file in a folder of its own
// keeps them beside itself. An installed program file, <prefix>/bin/x next to
// <prefix>/share/tidemarkpost/, sits in a folder that is shared and not the
// user's to write: each user gets a folder of their own under the XDG data
// folder, and the files the package ships are read from the shared folder.
#include <QString>
#include <QStringList>

namespace InstallLayout {

// Name of the shipped-files folder under <prefix>/share, and of the user's
// folder under the XDG data folder.
inline const QString SharedFolderName = QStringLiteral("tidemarkpost");
inline const QString UserFolderName = QStringLiteral("Tidemarkpost");

struct Environment {
    QString xdgDataHome;   // $XDG_DATA_HOME, as set (may be empty or relative)
    QString home;          // $HOME
    static Environment fromProcess();
};

struct Layout {
    bool installed = false;
    // Where the data file, the settings file and the error log live, and
    // where the user puts language files. Ends with "/".
    QString programFolder;
    // Where shipped files (the alarm sound, language files) are looked for,
    // first to last; starts with programFolder. Each ends with "/".
    QStringList sharedFolders;
};

// Works the layout out from the program file's path; looks at the file
// system only to see whether <prefix>/share/tidemarkpost/ is a folder.
Layout Resolve(const QString &programFile, const Environment &env);

// The first of `folders` that holds a file `name`; a name that is absolute
// is taken as it stands. When no folder has it, the name in the first folder,
// so that whoever opens it fails in a place the user knows.
QString FindFile(const QStringList &folders, const QString &name);

}
