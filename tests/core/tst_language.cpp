// Language files: the reading rules, the files nobody should have put there,
// and the shipped English file.
#include "i18n/Language.h"
#include "platform/IniFile.h"
#include "testlib/TestSupport.h"
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using TestSupport::writeFile;

class TestLanguage : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    // Every file of the tests lives in this one temporary folder, kept for the whole run, so rows
    // that reuse a name such as t.lng overwrite the file of the row before.
    QString path(const QString &name) const { return m_folder.filePath(name); }

    // Every key of the file: the text of the language, the built-in for the rest.
    static void expectOnly(const LanguageTexts &texts, const QHash<TextId, QString> &fromFile)
    {
        // Checks all ids below Count, not just the ones in fromFile, so each test also proves the
        // file changed no other text; a key missing from fromFile must give its built-in text.
        for (int i = 0; i < int(TextId::Count); ++i) {
            const TextId id = TextId(i);
            const QString want = fromFile.contains(id) ? fromFile.value(id) : Texts::Builtin(id);
            QVERIFY2(texts.text(id) == want,
                     qPrintable(Texts::Entry(id).key.toString() + u": "_s + texts.text(id) + u" != "_s + want));
        }
    }

private slots:
    void readingRules_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        const int popupNew = int(TextId::PopupNew);
        const int cancel = int(TextId::ButtonCancel);
        QTest::newRow("plain") << "[MainDialog]\nPopupNew=New...\n"_ba << popupNew << u"New..."_s;
        QTest::newRow("capitals in names") << "[MAINDIALOG]\npopupnew=New\n"_ba << popupNew << u"New"_s;
        QTest::newRow("blanks trimmed, CR LF") << "[MainDialog]\r\n  PopupNew =  New  \r\n"_ba << popupNew << u"New"_s;
        QTest::newRow("double quotes keep blanks") << "[AllDialog]\nButtonCancel=\" Cancel \"\n"_ba << cancel << u" Cancel "_s;
        QTest::newRow("single quotes") << "[AllDialog]\nButtonCancel='Cancel'\n"_ba << cancel << u"Cancel"_s;
        QTest::newRow("one quote stays") << "[AllDialog]\nButtonCancel=\"Cancel\n"_ba << cancel << u"\"Cancel"_s;
        // An empty value, bare or quoted, still counts as set: the text becomes empty rather than
        // falling back to the built-in.
        QTest::newRow("empty value") << "[AllDialog]\nButtonCancel=\n"_ba << cancel << QString();
        QTest::newRow("empty quotes") << "[AllDialog]\nButtonCancel=\"\"\n"_ba << cancel << QString();
        QTest::newRow("after the first =") << "[AllDialog]\nButtonCancel=a=b\n"_ba << cancel << u"a=b"_s;
        QTest::newRow("first key of a name") << "[AllDialog]\nButtonCancel=one\nbuttoncancel=two\n"_ba << cancel << u"one"_s;
        // Only the first section of a name is read, whatever its capitals, so the key in the later
        // [alldialog] is ignored and ButtonCancel keeps its built-in text, which these rows expect
        // to be Storno.
        QTest::newRow("first section of a name") << "[AllDialog]\n[Other]\n[alldialog]\nButtonCancel=x\n"_ba << cancel << u"Storno"_s;
        QTest::newRow("other section") << "[DelDialog]\nButtonCancel=x\n"_ba << cancel << u"Storno"_s;
        QTest::newRow("key before any section") << "ButtonCancel=x\n"_ba << cancel << u"Storno"_s;
        QTest::newRow("comment") << "[AllDialog]\n;ButtonCancel=x\n"_ba << cancel << u"Storno"_s;
        // A UTF-8 byte order mark before the first section is skipped rather than read as part of
        // its name.
        QTest::newRow("byte order mark") << "\xEF\xBB\xBF[AllDialog]\nButtonCancel=Cancel\n"_ba << cancel << u"Cancel"_s;
        QTest::newRow("no line end at the end") << "[AllDialog]\nButtonCancel=Cancel"_ba << cancel << u"Cancel"_s;
        // Per the row's name and expected text, bytes that do not read as UTF-8 are taken as
        // Windows-1250.
        QTest::newRow("Windows-1250, Slovak") << "[AllDialog]\nButtonCancel=\xDA\x6C\x6F\x68\x61 \xE8\x61\x9A \x9D\x61\x9E\x6B\xE1\n"_ba
                                              << cancel << u"Úloha čaš ťažká"_s;
        QTest::newRow("UTF-8, Czech") << "[AllDialog]\nButtonCancel=Zrušit úkol ř ů ě\n"_ba << cancel << u"Zrušit úkol ř ů ě"_s;
        QTest::newRow("markup as it stands") << "[AllDialog]\nButtonCancel=<b>x</b>\n"_ba << cancel << u"<b>x</b>"_s;
        QTest::newRow("ampersand as it stands") << "[AllDialog]\nButtonCancel=&Cancel\n"_ba << cancel << u"&Cancel"_s;
        // 3000 characters in the file give 2047 in the text; the same cap shows in the long-line
        // file below.
        QTest::newRow("capped at 2047") << "[AllDialog]\nButtonCancel="_ba + QByteArray(3000, 'x') + "\n"
                                        << cancel << QString(2047, u'x');
    }

    void readingRules()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, id);
        QFETCH(QString, text);
        writeFile(path(u"t.lng"_s), file);
        const LanguageTexts texts(path(u"t.lng"_s));
        expectOnly(texts, {{TextId(id), text}});

        // The same file read as a settings file reads the same.
        const TextEntry &e = Texts::Entry(TextId(id));
        // IniFile is given the built-in text as its default, so on rows where the key is not read
        // both readers must fall back alike.
        QCOMPARE(IniFile(path(u"t.lng"_s)).ReadString(e.section.toString(), e.key.toString(), e.builtin.toString()), text);
    }

    void filesThatAreNoLanguageFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << u"missing.lng"_s;
        QTest::newRow("folder") << u"folder.lng"_s;
        QTest::newRow("binary") << u"binary.lng"_s;
        QTest::newRow("long line") << u"longline.lng"_s;
        QTest::newRow("50 MB") << u"big.lng"_s;
        QTest::newRow("pipe") << u"pipe.lng"_s;
    }

    void filesThatAreNoLanguageFiles()
    {
        QFETCH(QString, name);
        // Made for every row; only the "folder" row names it, and the other rows leave it unread.
        QDir().mkpath(path(u"folder.lng"_s));
        if (name == u"binary.lng"_s) {
            QByteArray bytes;
            // A fixed formula fills 200000 bytes, so each run writes the same file.
            for (int i = 0; i < 200000; ++i)
                bytes += char((i * 7919) % 256);
            writeFile(path(name), bytes);
        } else if (name == u"longline.lng"_s) {
            // ButtonOk's 100000 characters are cut to 2047, and the second [AllDialog] is a
            // repeated section, so its ButtonCancel is not read.
            writeFile(path(name), "[AllDialog]\nButtonOk=" + QByteArray(100000, 'y') + "\n[AllDialog]\nButtonCancel=x\n");
        } else if (name == u"big.lng"_s) {
            // One block of a section and a key is repeated until the file passes 50 MiB; as only
            // the first section and first key of a name count, PopupNew reads as 60 z's.
            QByteArray line = "[MainDialog]\nPopupNew=" + QByteArray(60, 'z') + "\n";
            QByteArray bytes;
            bytes.reserve(50 * 1024 * 1024);
            while (bytes.size() < 50 * 1024 * 1024)
                bytes += line;
            writeFile(path(name), bytes);
        } else if (name == u"pipe.lng"_s) {
            // A named pipe with no writer: the row can only end if reading it does not wait for
            // one, and it then expects every built-in text.
            QVERIFY(::mkfifo(QFile::encodeName(path(name)).constData(), 0600) == 0);
        }
        const LanguageTexts texts(path(name));
        if (name == u"longline.lng"_s)
            expectOnly(texts, {{TextId::ButtonOk, QString(2047, u'y')}});
        else if (name == u"big.lng"_s)
            expectOnly(texts, {{TextId::PopupNew, QString(60, u'z')}});
        else if (name == u"binary.lng"_s) {
            // Whatever the bytes happen to spell, the keys ask for nothing:
            // no section of ours is named in them.
            expectOnly(texts, {});
        } else
            expectOnly(texts, {});
    }

    void everyKeyEmpty()
    {
        // Only the first section of a name counts: one section each.
        QMap<QByteArray, QByteArray> sections;
        QHash<TextId, QString> empty;
        // Keys are gathered per section in a QMap, which gives each section one header and writes
        // the sections in sorted order; each key is set to nothing.
        for (int i = 0; i < int(TextId::Count); ++i) {
            const TextEntry &e = Texts::Entry(TextId(i));
            sections[e.section.toUtf8()] += e.key.toUtf8() + "=\n";
            empty.insert(TextId(i), QString());
        }
        QByteArray file;
        for (auto it = sections.cbegin(); it != sections.cend(); ++it)
            file += '[' + it.key() + "]\n" + it.value();
        writeFile(path(u"empty.lng"_s), file);
        expectOnly(LanguageTexts(path(u"empty.lng"_s)), empty);
    }

    void aKeyBeyondTheReadLimitIsNotRead()
    {
        // Comment lines of 1003 bytes are added until the file reaches IniKeyReader::MaxReadBytes,
        // so the ButtonCancel line starts at or past that limit and is expected not to be read,
        // while ButtonOk near the start is.
        const QByteArray filler = "; " + QByteArray(1000, '-') + '\n';
        QByteArray file = "[AllDialog]\nButtonOk=Okay\n";
        while (file.size() < IniKeyReader::MaxReadBytes)
            file += filler;
        file += "ButtonCancel=Cancel\n";
        writeFile(path(u"far.lng"_s), file);
        expectOnly(LanguageTexts(path(u"far.lng"_s)), {{TextId::ButtonOk, u"Okay"_s}});
    }

    void fileOfALanguageIsInTheProgramFolder()
    {
        const TestSupport::ProgramFolderForTest folder(m_folder.path());
        // FilePath joins the program folder, the name and .lng as they stand: an empty name gives
        // "/.lng" rather than an empty result.
        QCOMPARE(Language::FilePath(u"English"_s), m_folder.path() + u"/English.lng"_s);
        QCOMPARE(Language::FilePath(QString()), m_folder.path() + u"/.lng"_s);
    }

    void aNameWithAPathIsNoLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("up and across") << u"../elsewhere/name"_s;
        // %1 is filled in with the temporary root at run time, giving an absolute path.
        QTest::newRow("absolute") << u"%1/elsewhere/name"_s;
        QTest::newRow("down") << u"sub/name"_s;
        QTest::newRow("backslashes") << u"..\\elsewhere\\name"_s;
    }

    void aNameWithAPathIsNoLanguage()
    {
        // Each name would reach a language file that sets ButtonOk, were it
        // taken as a path: a folder beside the program's, one below it, or
        // the file a backslashed name spells in the program folder itself.
        QFETCH(QString, language);
        QTemporaryDir root;
        const QString program = root.filePath(u"program"_s);
        for (const QString &file : {u"elsewhere/name.lng"_s, u"program/sub/name.lng"_s,
                                    u"program/..\\elsewhere\\name.lng"_s}) {
            QVERIFY(QDir().mkpath(QFileInfo(root.filePath(file)).path()));
            writeFile(root.filePath(file), "[AllDialog]\nButtonOk=Outside\n");
        }
        const TestSupport::ProgramFolderForTest folder(program);
        language = language.contains(u'%') ? language.arg(root.path()) : language;
        QVERIFY(!Language::IsName(language));
        QCOMPARE(Language::FilePath(language), QString());
        // FilePath's empty result, read as a language file, must give built-in texts only.
        expectOnly(LanguageTexts(Language::FilePath(language)), {});
    }

    void shippedEnglishSetsEveryKey()
    {
        const QString english = TestSupport::fixture(u"../../i18n/English.lng"_s);
        const IniFile file(english);
        const LanguageTexts texts(english);
        for (int i = 0; i < int(TextId::Count); ++i) {
            const TextEntry &e = Texts::Entry(TextId(i));
            const QString key = e.section.toString() + u'/' + e.key.toString();
            // A default that begins with a control character, so any value the file sets, even an
            // empty one, reads as different from it.
            const QString missing = u"\x01missing"_s;
            QVERIFY2(file.ReadString(e.section.toString(), e.key.toString(), missing) != missing, qPrintable(key));
            const QString text = texts.text(TextId(i));
            QVERIFY2(!text.isEmpty(), qPrintable(key));
            // No Slovak letter, and no Slovak word but the one both languages share.
            for (QChar c : text)
                QVERIFY2(c.unicode() < 0x80, qPrintable(key + u": "_s + text));
            if (text != u"Alarm"_s)
                QVERIFY2(text != Texts::Builtin(TextId(i)), qPrintable(key + u": "_s + text));
        }
        QCOMPARE(texts.text(TextId::CheckboxAutorun), u"Start at login"_s);
    }

    void shippedCzechSetsEveryKey()
    {
        const QString czech = TestSupport::fixture(u"../../i18n/Česky.lng"_s);
        const IniFile file(czech);
        for (int i = 0; i < int(TextId::Count); ++i) {
            const TextEntry &e = Texts::Entry(TextId(i));
            // With an empty default, a missing key and a key set to nothing both fail this check.
            QVERIFY2(!file.ReadString(e.section.toString(), e.key.toString(), QString()).isEmpty(),
                     qPrintable(e.section.toString() + u'/' + e.key.toString()));
        }
        QCOMPARE(LanguageTexts(czech).text(TextId::ComboSnoozeMonth), u"Měsíců"_s);
    }

    // The build writes the built-in texts as a language file beside the
    // program, under the default language's name, laid out like the shipped
    // files: the same keys in the same order, UTF-8 without a byte order mark.
    void builtinLanguageFileHoldsEveryBuiltinText()
    {
        // TIDE_BUILD_FOLDER comes from the build; the file is looked for there under the built-in
        // language's name and suffix.
        const QString made = QStringLiteral(TIDE_BUILD_FOLDER "/") + Language::BuiltinName + Language::FileSuffix;
        QVERIFY2(QFileInfo(made).isFile(), qPrintable(made));
        const IniFile file(made);
        const LanguageTexts texts(made);
        for (int i = 0; i < int(TextId::Count); ++i) {
            const TextEntry &e = Texts::Entry(TextId(i));
            const QString key = e.section.toString() + u'/' + e.key.toString();
            const QString missing = u"\x01missing"_s;
            QVERIFY2(file.ReadString(e.section.toString(), e.key.toString(), missing) != missing, qPrintable(key));
            // Read back, every text equals its built-in one, so no key is left out or changed.
            QVERIFY2(texts.text(TextId(i)) == Texts::Builtin(TextId(i)), qPrintable(key + u": "_s + texts.text(TextId(i))));
        }

        const QByteArray bytes = TestSupport::readFile(made);
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(!bytes.contains('\r'));
        QVERIFY(bytes.endsWith('\n'));
        // A stateful decoder, so hasError reports any byte sequence in the file that is not valid
        // UTF-8.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(bytes);
        QVERIFY(!utf8.hasError());
        QVERIFY(text.contains(u"Spúšťať pri prihlásení"_s));
        // Turns a file into the part of each line before its first '='; a line with none, such as
        // a section header or a blank line, gives -1 to left, which keeps the whole line. Equal
        // lists mean the same sections, keys, blank lines and order, whatever the values.
        const auto layout = [](const QByteArray &lng) {
            QList<QByteArray> names;
            for (const QByteArray &line : lng.split('\n'))
                names << line.left(line.indexOf('='));
            return names;
        };
        // The names are UTF-8 literals, read with fromUtf8 for the Č in the Czech file's name.
        for (const char *shipped : {"English.lng", "Česky.lng"})
            QCOMPARE(layout(bytes), layout(TestSupport::readFile(TestSupport::fixture(u"../../i18n/"_s + QString::fromUtf8(shipped)))));
    }
};

QTEST_GUILESS_MAIN(TestLanguage)
#include "tst_language.moc"
