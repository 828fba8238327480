/*
 * Checks that the [Settings] section of the program's ini file reads into a SettingsRecord and
 * writes back out without disturbing the rest of the file. The read rows feed raw file bytes to
 * ReadSettingsSection and compare the result with records built from the defaults with a few
 * fields changed. The round-trip rows write a record through an IniFile, flush it with UpdateFile
 * and read it back. Each row gets its own file in one temporary folder, so no row sees another's
 * bytes. The last two tests compare whole files byte for byte, one against inline text and one
 * against a fixture.
 */
#include "settings/SettingsFile.h"
#include "platform/IniFile.h"
#include "testlib/TestSupport.h"
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using TestSupport::readFile;
using TestSupport::writeFile;

// Needed so SettingsRecord can be a QTest column type and be fetched with QFETCH.
Q_DECLARE_METATYPE(SettingsRecord)

namespace QTest {
// QCOMPARE calls this to print both records when they differ; the text is made with qstrdup
// because QTest frees it with delete[].
template <>
char *toString(const SettingsRecord &r)
{
    // Every field is printed, so a failing comparison shows which setting differs.
    return qstrdup(QStringLiteral("{%1, top %2, tray %3, trayStart %4, autoRun %5, magnet %6, sortEnd %7, sound %8, %9, hideDone %10}")
                       .arg(r.Language)
                       .arg(r.StayOnTop)
                       .arg(r.TrayIcon)
                       .arg(r.TrayIconStart)
                       .arg(r.AutoRun)
                       .arg(r.ScreenMagnet)
                       .arg(r.NoTerminSortEnd)
                       .arg(r.AlarmSound)
                       .arg(r.AlarmSoundFile)
                       .arg(r.HideDone)
                       .toUtf8()
                       .constData());
}
}

namespace {
// Every setting away from its default.
SettingsRecord allChanged()
{
    SettingsRecord r;
    r.Language = QStringLiteral("Čeština");
    r.StayOnTop = true;
    r.TrayIcon = false;
    r.TrayIconStart = true;
    r.AutoRun = true;
    r.ScreenMagnet = false;
    r.NoTerminSortEnd = true;
    r.AlarmSound = false;
    // The path has a blank and a non-ASCII letter, and both must survive reading and writing
    // unchanged.
    r.AlarmSoundFile = QStringLiteral("/home/ja/Zvuky/budík 2.wav");
    // HideDone keeps its default here; rows that need it set use with() instead.
    return r;
}

// Starts from a default record and applies one change, so a row's expected value states only what
// differs from the defaults.
template <typename F>
SettingsRecord with(F change)
{
    SettingsRecord r;
    change(r);
    return r;
}
}

class TstSettingsFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counter behind newPath; it only grows, which gives s1.ini, s2.ini and so on, one fresh file
    // per row.
    int m_files = 0;

    QString newPath() { return m_dir.filePath(QStringLiteral("s%1.ini").arg(++m_files)); }

private slots:
    void read_data();
    void read();
    void roundTrip_data();
    void roundTrip();
    void newFileHoldsBothSections();
    void handWrittenFileKeepsItsBytes();
};

void TstSettingsFile::read_data()
{
    QTest::addColumn<QByteArray>("content");   // null: no file at all
    QTest::addColumn<SettingsRecord>("expected");

    // A null QByteArray makes read() write no file at all, while the empty one in the next row
    // makes a file of zero bytes; both must give the defaults.
    QTest::newRow("no file") << QByteArray() << SettingsRecord{};
    QTest::newRow("empty file") << QByteArray("") << SettingsRecord{};
    // Keys in another section do not count, even one named like a Settings key.
    QTest::newRow("no Settings section") << QByteArray("[Window]\r\nLeft=10\r\nStayOnTop=1\r\n") << SettingsRecord{};
    // The key is spelled TrayIconstart here, as the program itself writes it, and every value
    // differs from its default.
    QTest::newRow("every key") << QByteArray("[Settings]\r\nLanguage=\xC4\x8C" "e\xC5\xA1tina\r\nStayOnTop=1\r\nTrayIcon=0\r\n"
                                             "TrayIconstart=1\r\nAutoRun=1\r\nScreenMagnet=0\r\nNoTerminSortEnd=1\r\n"
                                             "AlarmSound=0\r\nAlarmSoundFile=/home/ja/Zvuky/bud\xC3\xADk 2.wav\r\n")
                               << allChanged();
    QTest::newRow("TrayIconStart as read") << QByteArray("[Settings]\nTrayIconStart=1\n")
                                           << with([](SettingsRecord &r) { r.TrayIconStart = true; });
    QTest::newRow("TrayIconStart as written") << QByteArray("[Settings]\nTrayIconstart=1\n")
                                              << with([](SettingsRecord &r) { r.TrayIconStart = true; });
    // Section and key names match without regard to case.
    QTest::newRow("TrayIconStart in lower case") << QByteArray("[settings]\ntrayiconstart=1\n")
                                                 << with([](SettingsRecord &r) { r.TrayIconStart = true; });
    // A number other than 0 counts as true, while a value that is not a number, such as yes,
    // leaves the default: TrayIcon stays true and AutoRun stays false.
    QTest::newRow("2 is true, yes is the default") << QByteArray("[Settings]\nStayOnTop=2\nTrayIcon=yes\nAutoRun=yes\n")
                                                   << with([](SettingsRecord &r) { r.StayOnTop = true; });
    // An empty text value is taken as given and replaces the default text, unlike the booleans in
    // the next row.
    QTest::newRow("empty texts are empty") << QByteArray("[Settings]\nLanguage=\nAlarmSoundFile=\n")
                                           << with([](SettingsRecord &r) { r.Language.clear(); r.AlarmSoundFile.clear(); });
    // An empty boolean value falls back to its default, whether that default is true or false.
    QTest::newRow("empty booleans are defaults") << QByteArray("[Settings]\nTrayIcon=\nScreenMagnet=\nAlarmSound=\nStayOnTop=\n")
                                                 << SettingsRecord{};
    QTest::newRow("hide done tasks") << QByteArray("[Settings]\nAlarmSound=1\nHideDone=1\n")
                                     << with([](SettingsRecord &r) { r.HideDone = true; });
    // A byte that is not valid UTF-8 is expected to read as Windows-1250 text, giving the accented
    // name in the expected record.
    QTest::newRow("Windows-1250 language") << QByteArray("[Settings]\nLanguage=Slovensk\xFD\n")
                                           << with([](SettingsRecord &r) { r.Language = QStringLiteral("Slovenský"); });
}

void TstSettingsFile::read()
{
    QFETCH(QByteArray, content);
    QFETCH(SettingsRecord, expected);
    const QString path = newPath();
    // Only non-null content makes a file, so the no-file row really reads a path that does not
    // exist.
    if (!content.isNull())
        writeFile(path, content);
    QCOMPARE(SettingsFile::ReadSettingsSection(IniFile(path)), expected);
}

void TstSettingsFile::roundTrip_data()
{
    QTest::addColumn<QByteArray>("before");   // null: no file at all
    QTest::addColumn<SettingsRecord>("record");

    QTest::newRow("defaults, new file") << QByteArray() << SettingsRecord{};
    QTest::newRow("all changed, new file") << QByteArray() << allChanged();
    // Old spellings in other cases, with blanks around the equal sign and a quoted value, must be
    // replaced in place and not joined by new keys; the count check in roundTrip proves it.
    QTest::newRow("over other spellings") << QByteArray("[SETTINGS]\r\nlanguage = 'Deutsch'\r\ntrayiconstart=0\r\nAUTORUN=0\r\n")
                                          << allChanged();
    QTest::newRow("hide done on") << QByteArray() << with([](SettingsRecord &r) { r.HideDone = true; });
    // Turning HideDone off must read back as false even though the file had it set.
    QTest::newRow("hide done off again") << QByteArray("[Settings]\nHideDone=1\n") << SettingsRecord{};
    // Leading and trailing blanks in a text value must not be trimmed on write or on read.
    QTest::newRow("blanks kept") << QByteArray()
                                 << with([](SettingsRecord &r) { r.AlarmSoundFile = QStringLiteral(" padded.wav "); });
}

void TstSettingsFile::roundTrip()
{
    QFETCH(QByteArray, before);
    QFETCH(SettingsRecord, record);
    const QString path = newPath();
    if (!before.isNull())
        writeFile(path, before);
    {
        // The inner block ends the IniFile before the file is read again, and UpdateFile is the
        // step that puts the changes on disk.
        IniFile ini(path);
        SettingsFile::WriteSettingsSection(ini, record);
        ini.UpdateFile();
    }
    QCOMPARE(SettingsFile::ReadSettingsSection(IniFile(path)), record);

    // Each key once, however it was spelled before.
    const QString text = QString::fromUtf8(readFile(path));
    for (const QString &key : {SettingsFile::KeyLanguage, SettingsFile::KeyTrayIconStart, SettingsFile::KeyAutoRun}) {
        // Matches a line that starts with the key, then optional blanks and an equal sign, in any
        // case; in the other-spellings row a count of 2 would mean the old lower-case line was
        // kept beside the new one.
        const QRegularExpression line(QStringLiteral("^\\s*%1\\s*=").arg(key),
                                      QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
        QCOMPARE(text.count(line), 1);
    }
}

// What the first exit leaves behind.
void TstSettingsFile::newFileHoldsBothSections()
{
    const QString path = newPath();
    IniFile ini(path);
    // A negative coordinate is written as a signed number, as the -20 in the expected text shows.
    ini.WriteInteger(SettingsFile::SectionWindow, SettingsFile::KeyLeft, -20);
    ini.WriteInteger(SettingsFile::SectionWindow, SettingsFile::KeyTop, 30);
    ini.WriteInteger(SettingsFile::SectionWindow, SettingsFile::KeyHeight, 400);
    SettingsFile::WriteSettingsSection(ini, SettingsRecord{});
    ini.UpdateFile();
    // A new file gets LF line ends, a blank line between sections, the Window keys in the order
    // written, and the defaults in the record's key order, with no HideDone line while it is
    // false.
    QCOMPARE(readFile(path), QByteArray("[Window]\n"
                                        "Left=-20\n"
                                        "Top=30\n"
                                        "Height=400\n"
                                        "\n"
                                        "[Settings]\n"
                                        "Language=Slovensky\n"
                                        "StayOnTop=0\n"
                                        "TrayIcon=1\n"
                                        "TrayIconstart=0\n"
                                        "AutoRun=0\n"
                                        "ScreenMagnet=1\n"
                                        "NoTerminSortEnd=0\n"
                                        "AlarmSound=1\n"
                                        "AlarmSoundFile=alarm.wav\n"));
}

// A file from the Windows program, edited by hand: CRLF, comments, sections
// and keys of its own, a later duplicate of "Settings", Windows-1250 bytes.
// Only the values we write may change; new keys join the end of their section.
void TstSettingsFile::handWrittenFileKeepsItsBytes()
{
    const QByteArray before = readFile(TestSupport::fixture(QStringLiteral("ini_handwritten.ini")));
    // If the fixture's CRLF line ends had been turned into LF, the byte comparison below would no
    // longer test that they are kept.
    QVERIFY2(before.contains("\r\n"), "the fixture lost its CRLF line ends");
    const QString path = newPath();
    writeFile(path, before);

    // Starts from all changed, then puts other texts into Language and AlarmSoundFile and turns
    // TrayIconStart back off, so the writes replace values already in the file.
    SettingsRecord r = allChanged();
    r.Language = QStringLiteral("Deutsch");
    r.TrayIconStart = false;
    r.AlarmSoundFile = QStringLiteral("budík.wav");
    IniFile ini(path);
    ini.WriteInteger(SettingsFile::SectionWindow, SettingsFile::KeyLeft, 5);
    ini.WriteInteger(SettingsFile::SectionWindow, SettingsFile::KeyTop, -20);
    ini.WriteInteger(SettingsFile::SectionWindow, SettingsFile::KeyHeight, 400);
    SettingsFile::WriteSettingsSection(ini, r);
    ini.UpdateFile();

    // Any byte outside the written values that differs from the second fixture fails here.
    QCOMPARE(readFile(path), readFile(TestSupport::fixture(QStringLiteral("ini_handwritten_written.ini"))));
    // Reading the written file back must still give the record that was written.
    QCOMPARE(SettingsFile::ReadSettingsSection(IniFile(path)), r);
}

QTEST_GUILESS_MAIN(TstSettingsFile)
#include "tst_settingsfile.moc"
