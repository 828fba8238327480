/*
 * Maps a language name to its file and loads one text per TextId. FilePath refuses names IsName
 * rejects, tries the shared folders in order and returns the first that holds the file, else the
 * first folder's path, else the program folder's. The file constructor gives IniKeyReader every
 * wanted section and key before reading, then takes each text from the file or, where the file
 * lacks it, from the built-in table.
 */
#include "i18n/Language.h"
#include "platform/IniFile.h"
#include "support/ProgramFolder.h"
#include <QFileInfo>

namespace Language {

bool IsName(const QString &language)
{
    // A backslash separates nothing here, but a settings file carried over
    // from elsewhere may use it as one; no shipped language has it.
    return !language.contains(QLatin1Char('/')) && !language.contains(QLatin1Char('\\'))
        && !language.contains(QChar(0)) && !language.contains(QLatin1String(".."));
}

QString FilePath(const QString &language)
{
    if (!IsName(language))
        return QString();
    const QString name = language + FileSuffix;
    const QStringList folders = SharedFolders();
    QString firstPath;
    for (QString folder : folders) {
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        const QString path = folder + name;
        if (firstPath.isEmpty())
            firstPath = path;
        if (QFileInfo(path).isFile())
            return path;
    }
    // Example: folders /a and /b/ with the file only in /b give /b/English.lng; in neither,
    // /a/English.lng.
    return firstPath.isEmpty() ? ProgramFolder() + name : firstPath;
}

}

LanguageTexts::LanguageTexts()
{
    for (std::size_t i = 0; i < m_texts.size(); ++i)
        m_texts[i] = Texts::Builtin(TextId(i));
}

LanguageTexts::LanguageTexts(const QString &path)
{
    QList<IniKeyReader::Name> wanted;
    wanted.reserve(qsizetype(m_texts.size()));
    for (std::size_t i = 0; i < m_texts.size(); ++i) {
        const TextEntry &e = Texts::Entry(TextId(i));
        wanted.append({e.section.toString(), e.key.toString()});
    }
    const IniKeyReader file(path, wanted);
    for (std::size_t i = 0; i < m_texts.size(); ++i) {
        const TextEntry &e = Texts::Entry(TextId(i));
        m_texts[i] = file.ReadString(e.section.toString(), e.key.toString(), e.builtin.toString());
    }
}
