#include "i18n/QtTranslations.h"
#include "i18n/Language.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <array>
#include <memory>

namespace QtTranslations {

namespace {
struct Known {
    QStringView name;
    QLocale::Language language;
    QLocale::Territory territory;
};
// The shipped language files besides the built-in language.
const std::array<Known, 2> ShippedLanguages{{
    {u"Česky", QLocale::Czech, QLocale::CzechRepublic},
    {u"English", QLocale::English, QLocale::UnitedStates},
}};

// Qt 5 moved the standard buttons' texts (OK, Cancel, ...) from the button
// box's context to the platform theme's. A translation not brought up to date
// since (Debian's Slovak one) still has them only under the old name, which
// nothing asks for: ask there when the new name has nothing.
class QtBaseTranslator : public QTranslator {
public:
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override
    {
        QString text = QTranslator::translate(context, sourceText, disambiguation, n);
        if (text.isEmpty() && qstrcmp(context, "QPlatformTheme") == 0)
            text = QTranslator::translate("QDialogButtonBox", sourceText, disambiguation, n);
        return text;
    }
};

struct Installed {
    std::unique_ptr<QTranslator> translator;
    QLocale locale = QLocale::c();
};
Installed &installed()
{
    static Installed i;
    return i;
}
}

QLocale LocaleOf(const QString &language, bool fileExists)
{
    if (!fileExists || language.compare(Language::BuiltinName, Qt::CaseInsensitive) == 0)
        return QLocale(QLocale::Slovak, QLocale::Slovakia);
    for (const Known &k : ShippedLanguages)
        if (language.compare(k.name, Qt::CaseInsensitive) == 0)
            return QLocale(k.language, k.territory);
    return QLocale::c();
}

void Use(const QString &language)
{
    const QLocale locale = LocaleOf(language, QFileInfo(Language::FilePath(language)).isFile());
    Installed &now = installed();
    if (now.translator && now.locale == locale)
        return;   // read once per language, not at every show of the window
    if (now.translator) {
        QCoreApplication::removeTranslator(now.translator.get());
        now.translator.reset();
    }
    now.locale = locale;
    if (locale == QLocale::c())
        return;
    auto translator = std::make_unique<QtBaseTranslator>();
    // A system without Qt's translations, or without this language's, keeps
    // Qt's English texts: nothing to report.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    QCoreApplication::installTranslator(translator.get());
    now.translator = std::move(translator);
}

}
