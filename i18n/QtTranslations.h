#pragma once
// Qt's own texts (the standard buttons of message boxes, the file chooser)
// in the language the program speaks, from Qt's translations as the system
// installed them.
#include <QLocale>
#include <QString>

namespace QtTranslations {
// The locale of one of our languages, by its name (the language file's name
// less ".lng", matched without regard to case) and whether its file is
// there: without it the built-in Slovak texts show, so Qt's are Slovak too.
// C for a language we do not know, whose Qt texts stay Qt's English ones.
QLocale LocaleOf(const QString &language, bool fileExists);

// Puts Qt's translation for the language in place of the one before, or
// none where the system has none for it. Needs the application object.
void Use(const QString &language);
}
