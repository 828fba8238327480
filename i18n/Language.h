#pragma once
// The texts of one language: the language file's text for each key the file
// has, the built-in text for every other. A language's file is its name
// followed by ".lng" in the program folder (or, for an installed program, a
// folder of shipped files).
#include "i18n/Texts.h"
#include <array>

namespace Language {
inline const QString FileSuffix = QStringLiteral(".lng");
// The language of the built-in texts: the default, and the name of the
// language file the build makes from them.
inline const QString BuiltinName = QStringLiteral("Slovensky");

// Whether a text can name a language: a language is a file of one of our
// folders, so a name that would lead out of them (a path separator, "..")
// or that no file name can hold is none.
bool IsName(const QString &language);

// Where the file of a language is looked for: the first of the folders that
// holds it, else the program folder. Empty for a text that is no language
// name; an empty path reads as no file, so the built-in texts are used.
QString FilePath(const QString &language);
}

class LanguageTexts {
public:
    // The built-in texts.
    LanguageTexts();
    // Reads the file at path; a missing or unreadable file, or one that is no
    // language file at all, gives the built-in text for every key it lacks.
    explicit LanguageTexts(const QString &path);

    QString text(TextId id) const { return m_texts[std::size_t(id)]; }
    // A lookup for the windows' ApplyTexts; valid while this object lives.
    TextLookup lookup() const
    {
        return [this](TextId id) { return text(id); };
    }

private:
    std::array<QString, std::size_t(TextId::Count)> m_texts;
};
