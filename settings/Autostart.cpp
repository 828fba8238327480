/*
 * Builds the login autostart entry and writes or removes it. EntryPath picks the folder from the
 * environment, and EntryText fills in the entry with each value escaped. Register writes it
 * through a QSaveFile, so a failed write leaves any earlier entry as it was. ExecArgument quotes
 * the program path for the Exec line and then escapes the result a second time as any string value
 * is.
 */
#include "settings/Autostart.h"
#include "i18n/Texts.h"
#include "platform/Errors.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace Autostart {

Environment Environment::fromProcess()
{
    // Read as it is, empty when unset; EntryPath decides whether it can be used.
    return {qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::homePath()};
}

QString EntryPath(const Environment &env)
{
    // An unset, empty or relative value falls back to the home folder, e.g. "cfg" with home
    // "/home/a" gives "/home/a/.config".
    const QString config = QDir::isAbsolutePath(env.xdgConfigHome) ? env.xdgConfigHome
                                                                    : env.home + QStringLiteral("/.config");
    // cleanPath folds a doubled slash, so a value of "/x/" gives "/x/autostart/" followed by the
    // file name.
    return QDir::cleanPath(config + QStringLiteral("/autostart/") + EntryFileName);
}

// The escapes every string value takes; a blank needs none inside quotes.
static QString escapeString(const QString &value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar c : value) {
        // Only backslash, newline, tab and carriage return change, e.g. a backslash in an icon
        // path is written as two.
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

QString ExecArgument(const QString &argument)
{
    // Example: "/opt/a$b" becomes "/opt/a\$b" inside quotes here, and the string escape below then
    // doubles that backslash.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        switch (c.unicode()) {
        case '"':
        case '`':
        case '$':
        case '\\':
            quoted += QLatin1Char('\\');
            quoted += c;
            break;
        // Doubled so that the launcher does not read it as a field code.
        case '%': quoted += QStringLiteral("%%"); break;
        default: quoted += c;
        }
    }
    quoted += QLatin1Char('"');
    // Each quoting backslash added above is escaped again here, which is why every backslash ends
    // up written twice.
    return escapeString(quoted);
}

QByteArray EntryText(const QString &programFile, const QString &icon)
{
    // Name, Icon and Comment take only the string escapes; Exec takes the quoted form.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Exec=%2\n"
                                        "Icon=%3\n"
                                        "Comment=%4\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(escapeString(ProductName), ExecArgument(programFile), escapeString(icon),
                                  escapeString(EntryComment));
    return text.toUtf8();
}

void Register(const QString &entryPath, const QString &programFile, const QString &icon)
{
    const QString folder = QFileInfo(entryPath).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw EAutostartError(ErrorMessages::unableToWrite(folder));

    const QByteArray bytes = EntryText(programFile, icon);
    QSaveFile file(entryPath);
    // With no direct-write fallback, a folder where no temporary file can be made fails here
    // instead of the entry being overwritten in place.
    file.setDirectWriteFallback(false);
    // A short write counts as a failure; cancelWriting makes sure the temporary file is never
    // committed.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        throw EAutostartError(ErrorMessages::unableToWrite(entryPath));
    }
    // Only a successful commit puts the new text in place of the entry.
    if (!file.commit())
        throw EAutostartError(ErrorMessages::unableToWrite(entryPath));
}

void Unregister(const QString &entryPath) { QFile::remove(entryPath); }

}
