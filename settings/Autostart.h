#pragma once
// Start at login: an autostart entry in the user's XDG configuration folder
// that the login session launches. The entry names the running program file,
// quoted so that launching it starts exactly that file whatever its folder
// is called.
#include <QByteArray>
#include <QString>

namespace Autostart {

inline const QString EntryFileName = QStringLiteral("Tidemarkpost.desktop");
inline const QString EntryComment = QStringLiteral("Keep your tasks with due dates and alarms");

struct Environment {
    QString xdgConfigHome;   // $XDG_CONFIG_HOME, as set (may be empty or relative)
    QString home;            // $HOME
    static Environment fromProcess();
};

// $XDG_CONFIG_HOME/autostart/Tidemarkpost.desktop, or under ~/.config when
// the variable is unset or not an absolute path.
QString EntryPath(const Environment &env);

// One argument of an Exec value: in double quotes with ", `, $ and \ escaped
// by a backslash and % doubled, then escaped as any string value is, so each
// backslash is written twice.
QString ExecArgument(const QString &argument);

QByteArray EntryText(const QString &programFile, const QString &icon);

// Writes the entry atomically, creating its folder; raises EAutostartError
// naming the path it could not write.
void Register(const QString &entryPath, const QString &programFile, const QString &icon);
// Removes the entry; a missing entry or a refused removal is not reported.
void Unregister(const QString &entryPath);

}
