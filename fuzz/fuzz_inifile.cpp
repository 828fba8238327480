// The INI layer on any file: read every key the program reads, write one key,
// and read the written file again. The written key must read back as written,
// and every line the write did not touch must come back byte for byte.
#include "FuzzSupport.h"
#include "platform/IniFile.h"
#include "settings/SettingsFile.h"
#include "platform/Errors.h"

namespace {

struct Write {
    QString section, key, value;
};

const QList<Write> &writes()
{
    static const QList<Write> list = {
        {SettingsFile::SectionSettings, SettingsFile::KeyLanguage, QStringLiteral("Slovensky")},
        {SettingsFile::SectionSettings, SettingsFile::KeyTrayIconStartWritten, QStringLiteral("1")},
        {SettingsFile::SectionSettings, SettingsFile::KeyAlarmSoundFile, QStringLiteral("  zvuk, \"budík\".wav ")},
        {SettingsFile::SectionWindow, SettingsFile::KeyLeft, QStringLiteral("-32768")},
        {SettingsFile::SectionWindow, SettingsFile::KeyHeight, QStringLiteral("'x'")},
        {QStringLiteral("Nová sekcia"), QStringLiteral("Kľúč"), QStringLiteral("a\r\n[Settings]\nLanguage=x")},
    };
    return list;
}

struct Snapshot {
    SettingsRecord settings;
    int left, top, height, width;
    bool operator==(const Snapshot &) const = default;
};

Snapshot readAll(const IniFile &ini, const QString &skipSection, const QString &skipKey)
{
    Snapshot s{SettingsFile::ReadSettingsSection(ini),
               ini.ReadInteger(SettingsFile::SectionWindow, SettingsFile::KeyLeft, -1),
               ini.ReadInteger(SettingsFile::SectionWindow, SettingsFile::KeyTop, -1),
               ini.ReadInteger(SettingsFile::SectionWindow, SettingsFile::KeyHeight, -1),
               ini.ReadInteger(SettingsFile::SectionWindow, SettingsFile::KeyWidth, -1)};
    // The written key is compared on its own.
    if (skipSection.compare(SettingsFile::SectionWindow, Qt::CaseInsensitive) == 0) {
        if (skipKey == SettingsFile::KeyLeft)
            s.left = 0;
        if (skipKey == SettingsFile::KeyHeight)
            s.height = 0;
        if (skipKey == SettingsFile::KeyWidth)
            s.width = 0;
    } else if (skipSection == SettingsFile::SectionSettings) {
        if (skipKey == SettingsFile::KeyLanguage)
            s.settings.Language.clear();
        if (skipKey.compare(SettingsFile::KeyTrayIconStart, Qt::CaseInsensitive) == 0)
            s.settings.TrayIconStart = false;
        if (skipKey == SettingsFile::KeyAlarmSoundFile)
            s.settings.AlarmSoundFile.clear();
    }
    return s;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const QString path = FuzzSupport::scratchFile("Tidemarkpost.ini");
    const Write &w = writes().at(data[0] % writes().size());
    const QByteArray before = FuzzSupport::bytes(data + 1, size - 1);
    FuzzSupport::writeFile(path, before);

    IniFile ini(path);
    const Snapshot old = readAll(ini, w.section, w.key);
    (void)ini.ReadString(QStringLiteral("Nová sekcia"), QStringLiteral("Kľúč"), QString());
    ini.WriteString(w.section, w.key, w.value);
    try {
        ini.UpdateFile();
    } catch (const EIniFileException &) {
        FUZZ_CHECK(!"the scratch file is writable");
    }

    const QByteArray after = FuzzSupport::readFile(path);
    const IniFile again(path);
    QString expected = w.value;
    expected.replace(u'\r', u' ').replace(u'\n', u' ');
    FUZZ_CHECK(again.ReadString(w.section, w.key, QStringLiteral("<none>")) == expected);
    FUZZ_CHECK(readAll(again, w.section, w.key) == old);

    // Lines apart from the one written (and the old last line, which may gain
    // the CR of a CR LF file and its line end) come back unchanged and in
    // order: what differs is one old line at most, against at most five new
    // ones (that line, a blank, the section, the key, the empty rest after
    // the final line end).
    QList<QByteArray> oldLines = before.split('\n');
    QList<QByteArray> newLines = after.split('\n');
    qsizetype head = 0;
    while (head < oldLines.size() && head < newLines.size() && oldLines[head] == newLines[head])
        ++head;
    qsizetype tail = 0;
    while (tail < oldLines.size() - head && tail < newLines.size() - head
           && oldLines[oldLines.size() - 1 - tail] == newLines[newLines.size() - 1 - tail])
        ++tail;
    FUZZ_CHECK(oldLines.size() - head - tail <= 1);
    FUZZ_CHECK(newLines.size() - head - tail <= 5);
    return 0;
}
