/*
 * Checks IniFile against temporary files set up byte for byte. Data-driven tables give the file
 * contents, section and key, and the expected string, integer, boolean or rewritten bytes. Reading
 * tests build a fresh file per row; writing tests call WriteString, then UpdateFile, and compare
 * the file's bytes. Other tests remove permissions or use a FIFO, a link to /dev/zero or an
 * oversized file. They check that reads fall back to the default, that a failed update throws
 * EIniFileException with the ErrorMessages text, and that an unreadable file is kept aside under a
 * .damaged name and then replaced.
 */
#include "platform/IniFile.h"
#include "platform/Errors.h"
#include "testlib/TestSupport.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using TestSupport::readFile;
using TestSupport::writeFile;

class TstIniFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counts the files made by fileWith and the round-trip test, so every file gets a new name
    // inside the one folder that lives for the whole run.
    int m_files = 0;

    // A fresh file holding `bytes`.
    QString fileWith(const QByteArray &bytes)
    {
        // The counter is raised before use, so the first file is f1.ini, and no row reads a file
        // left by an earlier row.
        const QString path = m_dir.filePath(QStringLiteral("f%1.ini").arg(++m_files));
        writeFile(path, bytes);
        return path;
    }

private slots:
    void readString_data();
    void readString();
    void readInteger_data();
    void readInteger();
    void readBool_data();
    void readBool();
    void unreadableFileReadsAsEmpty();
    void specialFileReadsAsEmptyAndIsNotWritten_data();
    void specialFileReadsAsEmptyAndIsNotWritten();
    void write_data();
    void write();
    void valueReadsBackAsWritten_data();
    void valueReadsBackAsWritten();
    void lineBreakInValueMakesNoNewLine();
    void updateWithoutWritesLeavesFileAlone();
    void writeFailure_data();
    void writeFailure();
    void refusedFileIsKeptAsideAndReplaced_data();
    void refusedFileIsKeptAsideAndReplaced();
};

void TstIniFile::readString_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    // A row whose key is not found expects the default, so "DEF" marks the fallback in the table.
    QTest::addColumn<QString>("expected");   // "DEF" is the default passed in

    const QString S = QStringLiteral("S");
    const QString k = QStringLiteral("k");
    const QByteArray a2047(2047, 'a');

    QTest::newRow("plain") << QByteArray("[S]\nk=v\n") << S << k << "v";
    // Section and key names match regardless of capitals; the value comes back exactly as written.
    QTest::newRow("names in other capitals") << QByteArray("[sETTINGS]\nlanguage=Deutsch\n")
                                             << "SETTINGS" << "LanguagE" << "Deutsch";
    // Case-blind matching covers non-ASCII letters as well as ASCII ones.
    QTest::newRow("non-ASCII names in other capitals") << QByteArray("[\xC4\x8C" "as]\n\xC3\x9Aloha=x\n")
                                                       << QStringLiteral("čAS") << QStringLiteral("úLOHA") << "x";
    // Blanks and tabs are trimmed around the header, the key and the value, but the inner blank of
    // "v w" is kept.
    QTest::newRow("blanks around names and value") << QByteArray("  [S]  \n\t k \t=  v w \t\n") << S << k << "v w";
    QTest::newRow("blanks inside brackets") << QByteArray("[ S ]\nk=v\n") << S << k << "v";
    // Anything after the closing bracket on a header line is ignored.
    QTest::newRow("text after the bracket") << QByteArray("[S] ; main\nk=v\n") << S << k << "v";
    // After trimming, one matching pair of quotes around the whole value is removed, and the
    // blanks inside it survive.
    QTest::newRow("double quotes keep blanks") << QByteArray("[S]\nk=  \"  a b  \"  \n") << S << k << "  a b  ";
    QTest::newRow("single quotes") << QByteArray("[S]\nk='x'\n") << S << k << "x";
    // Only the outermost pair is removed: ""x"" reads as "x" with its quotes.
    QTest::newRow("one pair only") << QByteArray("[S]\nk=\"\"x\"\"\n") << S << k << "\"x\"";
    QTest::newRow("unmatched quotes stay") << QByteArray("[S]\nk=\"x'\n") << S << k << "\"x'";
    // A single quote character cannot pair with itself, so it is returned as is.
    QTest::newRow("lone quote stays") << QByteArray("[S]\nk=\"\n") << S << k << "\"";
    QTest::newRow("inner quotes stay") << QByteArray("[S]\nk=a \"b\" c\n") << S << k << "a \"b\" c";
    QTest::newRow("empty quotes") << QByteArray("[S]\nk=\"\"\n") << S << k << "";
    QTest::newRow("equals in value") << QByteArray("[S]\nk=a=b\n") << S << k << "a=b";
    QTest::newRow("empty value is empty") << QByteArray("[S]\nk=\n") << S << k << "";
    QTest::newRow("blank value is empty") << QByteArray("[S]\nk=  \t\n") << S << k << "";
    QTest::newRow("missing key") << QByteArray("[S]\nother=v\n") << S << k << "DEF";
    QTest::newRow("missing section") << QByteArray("[T]\nk=v\n") << S << k << "DEF";
    // A section ends at the next header, so a key below [T] does not belong to S.
    QTest::newRow("key of the next section") << QByteArray("[S]\n[T]\nk=v\n") << S << k << "DEF";
    QTest::newRow("key before any section") << QByteArray("k=v\n[S]\n") << S << k << "DEF";
    QTest::newRow("semicolon comment") << QByteArray("[S]\n;k=v\n") << S << k << "DEF";
    QTest::newRow("hash comment") << QByteArray("[S]\n  # k=v\n") << S << k << "DEF";
    QTest::newRow("line without equals") << QByteArray("[S]\nk\n") << S << k << "DEF";
    // Without a closing bracket the line is no header, so k=v stands before any section and is not
    // found.
    QTest::newRow("unclosed bracket is no section") << QByteArray("[S\nk=v\n") << S << k << "DEF";
    // The first of two keys that differ only in capitals wins.
    QTest::newRow("first duplicate key") << QByteArray("[S]\nk=1\nK=2\n") << S << k << "1";
    // Sections whose names differ only in capitals are not merged; the first one is searched.
    QTest::newRow("first duplicate section") << QByteArray("[S]\nk=1\n[T]\n[s]\nk=2\n") << S << k << "1";
    // The later [s] is never searched even when the first S lacks the key, so the default comes
    // back.
    QTest::newRow("later duplicate section ignored") << QByteArray("[S]\n[T]\n[s]\nk=2\n") << S << k << "DEF";
    QTest::newRow("CRLF") << QByteArray("[S]\r\nk=v\r\n") << S << k << "v";
    QTest::newRow("no final line end") << QByteArray("[S]\nk=v") << S << k << "v";
    // A leading UTF-8 byte order mark is skipped, so the first header still matches.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[S]\nk=v\n") << S << k << "v";
    // A value that is not valid UTF-8 is decoded as Windows-1250 (per the row name), while the
    // next row decodes UTF-8; both give the same text.
    QTest::newRow("Windows-1250 value") << QByteArray("[S]\nk=Slovensk\xFD\n") << S << k << QStringLiteral("Slovenský");
    QTest::newRow("UTF-8 value") << QByteArray("[S]\nk=Slovensk\xC3\xBD\n") << S << k << QStringLiteral("Slovenský");
    // Values are limited to 2047 characters: exactly 2047 are kept and longer ones are cut at that
    // length.
    QTest::newRow("2047 characters kept") << "[S]\nk=" + a2047 + "\n" << S << k << QString::fromLatin1(a2047);
    QTest::newRow("longer cut to 2047") << "[S]\nk=" + a2047 + "bcd\n" << S << k << QString::fromLatin1(a2047);
    // The quotes are removed before the cut, so 2049 raw characters with quotes still yield all
    // 2047 letters.
    QTest::newRow("cut after unquoting") << "[S]\nk=\"" + a2047 + "\"\n" << S << k << QString::fromLatin1(a2047);
    // The limit counts decoded characters, not bytes: 2100 two-byte letters (4200 bytes) become
    // 2047 letters.
    QTest::newRow("cut counts characters") << "[S]\nk=" + QByteArray("\xC3\xBD").repeated(2100) + "\n" << S << k
                                           << QStringLiteral("ý").repeated(2047);
    // Files of absurd size are not taken apart line by line.
    const QByteArray head("[S]\nk=v\n");
    // head plus (1 << 20) - 8 line ends makes exactly 1048576 bytes, which is still parsed.
    QTest::newRow("a megabyte is read") << head + QByteArray((1 << 20) - head.size(), '\n') << S << k << "v";
    // 8 bytes of head plus 1048576 line ends is 8 bytes over the limit, so the whole file counts
    // as empty and the default is returned.
    QTest::newRow("over a megabyte reads as empty") << head + QByteArray(1 << 20, '\n') << S << k << "DEF";
}

void TstIniFile::readString()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // Each row parses its own file, and the default is always "DEF" to match the table's expected
    // column.
    const IniFile ini(fileWith(content));
    QCOMPARE(ini.ReadString(section, key, QStringLiteral("DEF")), expected);
}

void TstIniFile::readInteger_data()
{
    // Each line is placed under [S] with LF endings by readInteger.
    QTest::addColumn<QByteArray>("line");   // in section "S", read as key "k"
    QTest::addColumn<int>("def");
    QTest::addColumn<int>("expected");

    QTest::newRow("decimal") << QByteArray("k=42") << 7 << 42;
    QTest::newRow("negative") << QByteArray("k=-20") << 7 << -20;
    QTest::newRow("plus sign") << QByteArray("k=+5") << 7 << 5;
    QTest::newRow("leading zeros") << QByteArray("k=007") << 7 << 7;
    QTest::newRow("zero") << QByteArray("k=0") << 7 << 0;
    QTest::newRow("blanks around") << QByteArray("k=  12 \t") << 7 << 12;
    QTest::newRow("quoted") << QByteArray("k=\"12\"") << 7 << 12;
    // $ marks hex: $1A = 16 + 10 = 26.
    QTest::newRow("dollar hex") << QByteArray("k=$1A") << 7 << 26;
    // 0x190 = 1*256 + 9*16 = 400.
    QTest::newRow("0x hex") << QByteArray("k=0x190") << 7 << 400;
    QTest::newRow("0X hex lower digits") << QByteArray("k=0Xff") << 7 << 255;
    // A sign may precede the $ or 0x prefix, so -$10 is -16.
    QTest::newRow("sign before dollar") << QByteArray("k=-$10") << 7 << -16;
    QTest::newRow("sign before 0x") << QByteArray("k=+0x10") << 7 << 16;
    QTest::newRow("largest") << QByteArray("k=2147483647") << 7 << 2147483647;
    // -2147483647 - 1 spells INT_MIN without overflowing a literal.
    QTest::newRow("smallest") << QByteArray("k=-2147483648") << 7 << int(-2147483647 - 1);
    QTest::newRow("largest hex") << QByteArray("k=0x7FFFFFFF") << 7 << 2147483647;
    // $80000000 is 2147483648, which fits only as the negative INT_MIN.
    QTest::newRow("smallest hex") << QByteArray("k=-$80000000") << 7 << int(-2147483647 - 1);
    QTest::newRow("too large") << QByteArray("k=2147483648") << 7 << 7;
    QTest::newRow("too small") << QByteArray("k=-2147483649") << 7 << 7;
    // $FFFFFFFF = 4294967295 is over INT_MAX; it is not wrapped to -1, and the default 7 comes
    // back.
    QTest::newRow("hex too large") << QByteArray("k=$FFFFFFFF") << 7 << 7;
    QTest::newRow("far too large") << QByteArray("k=99999999999999999999999") << 7 << 7;
    QTest::newRow("empty") << QByteArray("k=") << 7 << 7;
    QTest::newRow("word") << QByteArray("k=yes") << 7 << 7;
    // The whole trimmed value must be a number; a valid prefix such as 12 is not accepted.
    QTest::newRow("trailing letters") << QByteArray("k=12abc") << 7 << 7;
    QTest::newRow("inner blank") << QByteArray("k=1 2") << 7 << 7;
    QTest::newRow("fraction") << QByteArray("k=1.5") << 7 << 7;
    QTest::newRow("sign alone") << QByteArray("k=-") << 7 << 7;
    QTest::newRow("two signs") << QByteArray("k=--1") << 7 << 7;
    QTest::newRow("dollar alone") << QByteArray("k=$") << 7 << 7;
    QTest::newRow("0x alone") << QByteArray("k=0x") << 7 << 7;
    QTest::newRow("sign after dollar") << QByteArray("k=$-5") << 7 << 7;
    // Hex digits need a prefix; 1A alone is rejected rather than read as 26.
    QTest::newRow("hex digits without prefix") << QByteArray("k=1A") << 7 << 7;
    // Only ASCII digits count, so a digit from another script gives the default.
    QTest::newRow("non-ASCII digits") << QByteArray("k=\xD9\xA3") << 7 << 7;   // Arabic-Indic three
    QTest::newRow("missing") << QByteArray("other=1") << 7 << 7;
}

void TstIniFile::readInteger()
{
    QFETCH(QByteArray, line);
    QFETCH(int, def);
    QFETCH(int, expected);
    const IniFile ini(fileWith("[S]\n" + line + "\n"));
    QCOMPARE(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("k"), def), expected);
}

void TstIniFile::readBool_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("def");
    QTest::addColumn<bool>("expected");

    QTest::newRow("1") << QByteArray("k=1") << false << true;
    QTest::newRow("0") << QByteArray("k=0") << true << false;
    // Any integer other than zero reads as true.
    QTest::newRow("2 is true") << QByteArray("k=2") << false << true;
    QTest::newRow("-1 is true") << QByteArray("k=-1") << false << true;
    QTest::newRow("hex zero is false") << QByteArray("k=0x0") << true << false;
    // Boolean words are not understood: any value that does not parse as an integer gives the
    // default.
    QTest::newRow("yes is the default false") << QByteArray("k=yes") << false << false;
    QTest::newRow("no is the default true") << QByteArray("k=no") << true << true;
    QTest::newRow("true is the default false") << QByteArray("k=true") << false << false;
    QTest::newRow("empty is the default true") << QByteArray("k=") << true << true;
    QTest::newRow("missing is the default true") << QByteArray("other=0") << true << true;
}

void TstIniFile::readBool()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, def);
    QFETCH(bool, expected);
    const IniFile ini(fileWith("[S]\n" + line + "\n"));
    QCOMPARE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("k"), def), expected);
}

void TstIniFile::unreadableFileReadsAsEmpty()
{
    TestSupport::openUp(m_dir.path());
    const QString path = fileWith("[S]\nk=v\n");
    // An empty permission set makes the file mode 0, so the unprivileged read below cannot open
    // it.
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    QString value;
    // The read returns the default and throws nothing, because the call is not wrapped in a try
    // block.
    TestSupport::asUnprivileged([&] { value = IniFile(path).ReadString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("DEF")); });
    QCOMPARE(value, QStringLiteral("DEF"));
}

void TstIniFile::write_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    const QString S = QStringLiteral("S");
    const QString k = QStringLiteral("k");

    // The key keeps its own spelling kEy, its leading blanks and the blanks on both sides of the
    // "=". Only the old value, with its trailing blank, is replaced: "  kEy =  old stuff " becomes
    // "  kEy =  new".
    QTest::newRow("replace keeps line, spelling and blanks")
        << QByteArray("[s]\nA=1\n  kEy =  old stuff \nB=2\n") << S << "Key" << "new"
        << QByteArray("[s]\nA=1\n  kEy =  new\nB=2\n");
    QTest::newRow("replace empty value") << QByteArray("[S]\nk=\nx=1\n") << S << k << "v" << QByteArray("[S]\nk=v\nx=1\n");
    // A value that needs no quotes is written bare, so the old quotes go.
    QTest::newRow("replace drops quotes no longer needed") << QByteArray("[S]\nk=\"old\"\n") << S << k << "v"
                                                           << QByteArray("[S]\nk=v\n");
    QTest::newRow("replace keeps CRLF") << QByteArray("[S]\r\nk=1\r\nx=2\r\n") << S << k << "9"
                                        << QByteArray("[S]\r\nk=9\r\nx=2\r\n");
    QTest::newRow("replace first duplicate key") << QByteArray("[S]\nk=1\nk=2\n") << S << k << "9"
                                                 << QByteArray("[S]\nk=9\nk=2\n");
    // A new key goes after the section's last non-blank line, so the blank lines before [T] stay
    // as a separator.
    QTest::newRow("append at end of section, before its blank lines")
        << QByteArray("[S]\nx=1\n\n  \n[T]\ny=2\n") << S << "Neu" << "3"
        << QByteArray("[S]\nx=1\nNeu=3\n\n  \n[T]\ny=2\n");
    // A comment line counts as content of the section, so the key goes after "; end".
    QTest::newRow("append after trailing comment") << QByteArray("[S]\nx=1\n; end\n\n[T]\n") << S << k << "2"
                                                   << QByteArray("[S]\nx=1\n; end\nk=2\n\n[T]\n");
    QTest::newRow("append to empty section") << QByteArray("[S]\n\n[T]\n") << S << k << "1" << QByteArray("[S]\nk=1\n\n[T]\n");
    // The key is added to the first S, although the later [s] already holds k.
    QTest::newRow("append to first duplicate section") << QByteArray("[S]\nx=1\n[s]\nk=2\n") << S << k << "9"
                                                       << QByteArray("[S]\nx=1\nk=9\n[s]\nk=2\n");
    // Commented-out keys are not matched, so a live k=2 is appended after them.
    QTest::newRow("commented key is not replaced") << QByteArray("[S]\n;k=1\n#k=1\n") << S << k << "2"
                                                   << QByteArray("[S]\n;k=1\n#k=1\nk=2\n");
    // A missing final line end is supplied before the new line, and the new line gets one as well.
    QTest::newRow("append to last section without final line end") << QByteArray("[S]\nx=1") << S << k << "2"
                                                                    << QByteArray("[S]\nx=1\nk=2\n");
    // The line end is copied from the file: here CRLF, both for the supplied end and for the new
    // line.
    QTest::newRow("append in CRLF file without final line end") << QByteArray("[S]\r\nx=1") << S << k << "2"
                                                                << QByteArray("[S]\r\nx=1\r\nk=2\r\n");
    // A new section is added at the end after one blank line.
    QTest::newRow("new section at the end") << QByteArray("[S]\nx=1\n") << "New" << k << "1"
                                            << QByteArray("[S]\nx=1\n\n[New]\nk=1\n");
    // When the file already ends in a blank line, no second one is added.
    QTest::newRow("new section after blank line") << QByteArray("[S]\nx=1\n\n") << "New" << k << "1"
                                                  << QByteArray("[S]\nx=1\n\n[New]\nk=1\n");
    QTest::newRow("new section in CRLF file") << QByteArray("[S]\r\nx=1\r\n") << "New" << k << "1"
                                              << QByteArray("[S]\r\nx=1\r\n\r\n[New]\r\nk=1\r\n");
    // An empty file has no line end to copy, so LF is used and no blank line comes first.
    QTest::newRow("empty file gets LF") << QByteArray() << S << k << "1" << QByteArray("[S]\nk=1\n");
    QTest::newRow("value as UTF-8") << QByteArray("[S]\nk=x\n") << S << k << QStringLiteral("budík")
                                    << QByteArray("[S]\nk=bud\xC3\xADk\n");
    // Lines that are not rewritten keep their original bytes, even ones that are not valid UTF-8.
    QTest::newRow("other bytes stay") << QByteArray("; \xE8\x61s\n[S]\nk=\xFD\nx=\xFD\n") << S << k << "1"
                                      << QByteArray("; \xE8\x61s\n[S]\nk=1\nx=\xFD\n");
    // The names in the file are decoded before being compared, and the name bytes on the rewritten
    // line stay as they were.
    QTest::newRow("matched against decoded names") << QByteArray("[\xC8\x61s]\n\xDAloha=1\n")
                                                   << QStringLiteral("čas") << QStringLiteral("úloha") << "2"
                                                   << QByteArray("[\xC8\x61s]\n\xDAloha=2\n");
}

void TstIniFile::write()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    const QString path = fileWith(before);
    IniFile ini(path);
    // The bytes are compared only after UpdateFile, against the exact expected file.
    ini.WriteString(section, key, value);
    ini.UpdateFile();
    QCOMPARE(readFile(path), after);
}

void TstIniFile::valueReadsBackAsWritten_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << QStringLiteral("alarm.wav");
    QTest::newRow("empty") << QString();
    QTest::newRow("leading blanks") << QStringLiteral("  x");
    QTest::newRow("trailing tab") << QStringLiteral("x\t");
    QTest::newRow("double-quoted") << QStringLiteral("\"x\"");
    QTest::newRow("single-quoted") << QStringLiteral("'x'");
    QTest::newRow("lone quote") << QStringLiteral("\"");
    QTest::newRow("equals and semicolon") << QStringLiteral("a=b ; c");
    QTest::newRow("brackets") << QStringLiteral("[T]");
    QTest::newRow("non-ASCII") << QStringLiteral("Čeština ľščťžýáíé €");
    // The rows cover blanks, quotes, "=", ";" and brackets, which the writer must protect so that
    // a read gives them back unchanged.
    QTest::newRow("integer text") << QStringLiteral("-20");
}

void TstIniFile::valueReadsBackAsWritten()
{
    QFETCH(QString, value);
    // A path that does not exist yet, so the file is made from nothing by the writes.
    const QString path = m_dir.filePath(QStringLiteral("roundtrip%1.ini").arg(++m_files));
    {
        IniFile ini(path);
        ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), value);
        // A second key after k would show if the value's encoding spilled into the following line.
        ini.WriteString(QStringLiteral("S"), QStringLiteral("after"), QStringLiteral("z"));
        ini.UpdateFile();
    }
    // A new object rereads the file that the inner block's object wrote.
    const IniFile ini(path);
    QCOMPARE(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("DEF")), value);
    QCOMPARE(ini.ReadString(QStringLiteral("S"), QStringLiteral("after"), QStringLiteral("DEF")), QStringLiteral("z"));
}

void TstIniFile::lineBreakInValueMakesNoNewLine()
{
    const QString path = fileWith("[S]\nk=1\n");
    IniFile ini(path);
    // The value holds CRLF and a would-be [T] header.
    ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("a\r\n[T]\nx=1"));
    ini.UpdateFile();
    const IniFile back(path);
    // [T] must not appear as a section after the rewrite.
    QCOMPARE(back.ReadString(QStringLiteral("T"), QStringLiteral("x"), QStringLiteral("DEF")), QStringLiteral("DEF"));
    // Only the header's and the k line's LF remain, so the breaks inside the value were not
    // written as line breaks.
    QCOMPARE(readFile(path).count('\n'), 2);
}

void TstIniFile::updateWithoutWritesLeavesFileAlone()
{
    const QString missing = m_dir.filePath(QStringLiteral("never.ini"));
    // An object that was never written to does not create the file on update.
    IniFile(missing).UpdateFile();
    QVERIFY(!QFileInfo::exists(missing));

    // Not even a read-only file is a failure while nothing was written.
    TestSupport::openUp(m_dir.path());
    const QString readOnly = fileWith("[S]\nk=1\n");
    // Mode 0444 for owner and others, so only reading is possible for the unprivileged call.
    QVERIFY(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadOther));
    bool failed = false;
    TestSupport::asUnprivileged([&] {
        try {
            IniFile ini(readOnly);
            (void)ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString());
            ini.UpdateFile();
        } catch (const EIniFileException &) {
            failed = true;
        }
    });
    // The read followed by the update must not throw.
    QVERIFY(!failed);
}

void TstIniFile::writeFailure_data()
{
    QTest::addColumn<int>("folderMode");   // -1: the folder does not exist
    QTest::addColumn<int>("fileMode");     // -1: the file does not exist
    QTest::addColumn<bool>("relative");    // the file named relative to the working folder

    // Each row expects the same error message and an untouched folder; the rows differ only in
    // which permission or folder blocks the write.
    QTest::newRow("read-only file in writable folder") << 0777 << 0444 << false;
    QTest::newRow("writable file in read-only folder") << 0555 << 0666 << false;
    QTest::newRow("new file in read-only folder") << 0555 << -1 << false;
    QTest::newRow("missing folder") << -1 << -1 << false;
    // A relative name is still reported by its absolute path, as the comparison with path shows.
    QTest::newRow("relative name of a read-only file") << 0777 << 0444 << true;
}

void TstIniFile::writeFailure()
{
    QFETCH(int, folderMode);
    QFETCH(int, fileMode);
    QFETCH(bool, relative);

    QTemporaryDir dir;
    TestSupport::openUp(dir.path());
    const QString folder = dir.filePath(QStringLiteral("cfg"));
    const QString path = folder + QStringLiteral("/Tidemarkpost.ini");
    const QByteArray original("[S]\r\nk=old\r\n");
    if (folderMode >= 0)
        QVERIFY(QDir().mkdir(folder));
    if (fileMode >= 0) {
        writeFile(path, original);
        // The file is written and set to its mode before the folder is locked, since a 0555 folder
        // would refuse the new file.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(fileMode)), 0);
    }
    if (folderMode >= 0)
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);
    const QString oldCurrent = QDir::currentPath();
    if (relative)
        QVERIFY(QDir::setCurrent(dir.path()));

    QString message;
    TestSupport::asUnprivileged([&] {
        IniFile ini(relative ? QStringLiteral("cfg/Tidemarkpost.ini") : path);
        ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("new"));
        try {
            ini.UpdateFile();
        } catch (const EIniFileException &e) {
            message = e.message();
        }
    });
    // The working folder and the folder mode are restored before any check, because a failing
    // QCOMPARE returns at once and the temporary folder must stay removable.
    QDir::setCurrent(oldCurrent);
    if (folderMode >= 0)
        ::chmod(QFile::encodeName(folder).constData(), 0755);

    // The exception text must name the full path.
    QCOMPARE(message, ErrorMessages::unableToWrite(path));
    if (fileMode >= 0)
        QCOMPARE(readFile(path), original);
    if (folderMode >= 0) {
        // Hidden and system entries are listed too, so a temporary or backup file left behind by
        // the failed update would show up.
        const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        QCOMPARE(left, fileMode >= 0 ? QStringList{QStringLiteral("Tidemarkpost.ini")} : QStringList());
    }
}

void TstIniFile::specialFileReadsAsEmptyAndIsNotWritten_data()
{
    QTest::addColumn<bool>("fifo");   // else a link to /dev/zero
    QTest::newRow("FIFO") << true;
    QTest::newRow("link to /dev/zero") << false;
}

// A FIFO would hang the start-up and /dev/zero would never end: both read as
// no file and neither is replaced by a write.
void TstIniFile::specialFileReadsAsEmptyAndIsNotWritten()
{
    QFETCH(bool, fifo);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tidemarkpost.ini"));
    // The FIFO has no writer, and the link below points at a device that never ends.
    if (fifo)
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    else
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    IniFile ini(path);
    // The read gives back the default 255 instead of blocking or reading without end.
    QCOMPARE(ini.ReadInteger(QStringLiteral("Window"), QStringLiteral("Height"), 255), 255);
    ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
    // The update refuses to replace the special file and throws.
    QVERIFY_THROWS_EXCEPTION(EIniFileException, ini.UpdateFile());
    const QFileInfo after(path);
    // The link is still a link and the FIFO is still no link.
    QCOMPARE(after.isSymLink(), !fifo);
    // Neither name became a regular file.
    QVERIFY(!after.isFile());
    // Nothing else was created in the folder: only the special entry is there.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(), 1);
}

void TstIniFile::refusedFileIsKeptAsideAndReplaced_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("keptBefore");   // a kept copy of an earlier file is there
    // 10 bytes of head plus 1048576 filler bytes is over the size limit that readString tests.
    const QByteArray large = "[S]\nk=old\n" + QByteArray(1 << 20, ';');
    QTest::newRow("over a megabyte") << large << 0666 << false;
    QTest::newRow("over a megabyte, an earlier copy kept") << large << 0666 << true;
    // Mode 0222 can be written but not read.
    QTest::newRow("not readable") << QByteArray("[S]\nk=old\nother=1\n") << 0222 << false;
}

// A file we could not read must neither be lost nor stop every later write.
void TstIniFile::refusedFileIsKeptAsideAndReplaced()
{
    QFETCH(QByteArray, original);
    QFETCH(int, mode);
    QFETCH(bool, keptBefore);
    QTemporaryDir dir;
    TestSupport::openUp(dir.path());
    // Mode 0777 on the folder lets the kept copy and the new file be made in it.
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString path = dir.filePath(QStringLiteral("Tidemarkpost.ini"));
    writeFile(path, original);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
    const QString earlier = path + QStringLiteral(".damaged");
    if (keptBefore)
        writeFile(earlier, "earlier");
    // The kept copy is named .damaged; if that name is taken, it becomes .damaged.1 and the
    // earlier copy stays as it was.
    const QString kept = keptBefore ? path + QStringLiteral(".damaged.1") : earlier;

    QString value;
    bool failed = false;
    TestSupport::asUnprivileged([&] {
        IniFile ini(path);
        value = ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("DEF"));
        ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("new"));
        try {
            ini.UpdateFile();
        } catch (const EIniFileException &) {
            failed = true;
        }
    });
    // The refused file reads as empty, so the default comes back.
    QCOMPARE(value, QStringLiteral("DEF"));
    QVERIFY(!failed);
    // The new file holds only what was written, so "other=1" from the unreadable file is not
    // carried over, and LF is used.
    QCOMPARE(readFile(path), QByteArray("[S]\nk=new\n"));
    QCOMPARE(readFile(kept), original);
    if (keptBefore)
        QCOMPARE(readFile(earlier), QByteArray("earlier"));

    // The new file is read and written as any other: no further copy.
    IniFile again(path);
    again.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("newer"));
    again.UpdateFile();
    // path plus the kept copy, and the earlier copy when there was one: the second update added no
    // further copy.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), keptBefore ? 3 : 2);
}

QTEST_GUILESS_MAIN(TstIniFile)
#include "tst_inifile.moc"
