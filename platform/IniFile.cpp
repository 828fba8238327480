#include "platform/IniFile.h"
#include "platform/DurableFile.h"
#include "platform/TextCodec.h"
#include "platform/Errors.h"
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

// How a file is read:
// - A line whose first non-blank character is "[" and which holds a "]" starts
//   a section; the name is what lies between them, trimmed. Anything after the
//   "]" is ignored.
// - A line whose first non-blank character is ";" or "#" is a comment. "#" is
//   no comment to the Windows functions, but it is the habit of hand-written
//   files on Linux and no key of ours begins with it.
// - Any other line with an "=" and a non-empty name before it is a key of the
//   section above it; lines before the first section belong to none.
// - Only the first section of a name counts, and within it the first key of a
//   name: later duplicates are neither read nor written.
// - A UTF-8 byte order mark before the first line is ignored (editors on
//   Windows put one there).
//
// How a file is written:
// - An existing key keeps its line and everything on it up to the start of its
//   value, the name's spelling included: a hand-written "trayiconstart = 1"
//   stays that, with the new value. Whatever followed the old value goes.
// - A new key goes after the last non-blank line of its section, so the blank
//   lines that set sections apart stay between them; a new section goes at the
//   end of the file after a blank line.
// - Lines we add get the file's own line end.

namespace {

constexpr qsizetype MaxValueLength = 2047;
// Settings and language files are a few kilobytes. Every read walks the
// whole file, and a line takes some 24 bytes of bookkeeping however short it
// is, so a file past this size is read as unreadable rather than taking
// seconds and many times its size in memory.
constexpr qsizetype MaxFileSize = 1 << 20;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The same characters QByteArray::trimmed() removes.
bool isTrimmedAway(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

QByteArray withoutCr(const QByteArray &line) { return line.endsWith('\r') ? line.chopped(1) : line; }

enum class Kind { Other, Section, Key };

struct Line {
    Kind kind = Kind::Other;
    QByteArray name;
    qsizetype valueStart = 0;   // in the line without its CR, just after the "="
};

Line parse(const QByteArray &raw, bool firstLine)
{
    const QByteArray text = withoutCr(raw);
    qsizetype at = 0;
    if (firstLine && text.startsWith("\xEF\xBB\xBF"))
        at = 3;
    while (at < text.size() && isBlank(text.at(at)))
        ++at;
    if (at == text.size())
        return {};
    const char first = text.at(at);
    if (first == ';' || first == '#')
        return {};
    if (first == '[') {
        const qsizetype close = text.indexOf(']', at + 1);
        if (close < 0)
            return {};
        return {Kind::Section, text.mid(at + 1, close - at - 1).trimmed(), 0};
    }
    const qsizetype eq = text.indexOf('=', at);
    if (eq < 0)
        return {};
    const QByteArray name = text.mid(at, eq - at).trimmed();
    if (name.isEmpty())
        return {};
    return {Kind::Key, name, eq + 1};
}

bool sameName(const QByteArray &inFile, const QString &wanted)
{
    return QString::compare(TextCodec::decode(inFile), wanted, Qt::CaseInsensitive) == 0;
}

struct Place {
    qsizetype section = -1;   // line of the section's header
    qsizetype end = -1;       // line after the section's last line
    qsizetype key = -1;       // line of the key
    qsizetype valueStart = 0;
};

Place locate(const QList<QByteArray> &lines, const QString &section, const QString &key)
{
    Place place;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line line = parse(lines.at(i), i == 0);
        if (line.kind == Kind::Section) {
            if (place.section >= 0) {
                place.end = i;
                return place;
            }
            if (sameName(line.name, section))
                place.section = i;
        } else if (line.kind == Kind::Key && place.section >= 0 && place.key < 0 && sameName(line.name, key)) {
            place.key = i;
            place.valueStart = line.valueStart;
        }
    }
    if (place.section >= 0)
        place.end = lines.size();
    return place;
}

// The text of a key's line: after the "=", trimmed, one pair of enclosing
// quotes taken off, at most MaxValueLength characters.
QString valueText(const QByteArray &raw, qsizetype valueStart)
{
    QByteArray value = withoutCr(raw).mid(valueStart).trimmed();
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    QString text = TextCodec::decode(value);
    if (text.size() > MaxValueLength) {
        qsizetype keep = MaxValueLength;
        if (text.at(keep - 1).isHighSurrogate())
            --keep;
        text.truncate(keep);
    }
    return text;
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Decimal digits with an optional sign, or hex digits after "$", "0x" or
// "0X", again with an optional sign before them ("-$10" is -16): settings
// files written elsewhere hold numbers in any of these notations. Values
// beyond int are no integers: hex is not taken as a 32-bit pattern, so "$FFFFFFFF" is not -1.
bool parseInteger(const QString &text, int *result)
{
    qsizetype at = 0;
    bool negative = false;
    if (at < text.size() && (text.at(at) == u'+' || text.at(at) == u'-')) {
        negative = text.at(at) == u'-';
        ++at;
    }
    int base = 10;
    if (at < text.size() && text.at(at) == u'$') {
        base = 16;
        ++at;
    } else if (at + 1 < text.size() && text.at(at) == u'0' && (text.at(at + 1) == u'x' || text.at(at + 1) == u'X')) {
        base = 16;
        at += 2;
    }
    if (at == text.size())
        return false;
    const qint64 limit = qint64(std::numeric_limits<int>::max()) + 1;
    qint64 magnitude = 0;
    for (; at < text.size(); ++at) {
        const int digit = hexDigit(text.at(at));
        if (digit < 0 || digit >= base)
            return false;
        magnitude = magnitude * base + digit;
        if (magnitude > limit)
            return false;
    }
    const qint64 value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return false;
    *result = int(value);
    return true;
}

// The bytes that read back as `value`. Reading trims blanks and takes off one
// pair of enclosing quotes, so a value that would lose either is quoted. A
// line break would end the line and could smuggle in a key or a section, so
// it is written as a blank.
QByteArray valueBytes(QString value)
{
    value.replace(u'\r', u' ').replace(u'\n', u' ');
    const QByteArray bytes = TextCodec::encode(value);
    if (bytes.isEmpty())
        return bytes;
    const char first = bytes.front();
    const char last = bytes.back();
    const bool quoted = bytes.size() >= 2 && (first == '"' || first == '\'') && last == first;
    if (quoted || isTrimmedAway(first) || isTrimmedAway(last))
        return '"' + bytes + '"';
    return bytes;
}

}

IniFile::IniFile(const QString &path) : m_path(path)
{
    // A file that is missing, unreadable or no regular file reads as empty;
    // so does one too large to hold settings or texts. What we did not read
    // we could not keep in a rewrite, so such a file is kept aside whole
    // before it is replaced: refusing to write instead would leave the
    // program unable to save its settings for good.
    QByteArray data;
    const DurableFile::ReadResult read = DurableFile::ReadRegular(path, &data, MaxFileSize);
    if (read == DurableFile::ReadResult::TooLarge || read == DurableFile::ReadResult::Failed)
        m_keepAside = true;
    if (read != DurableFile::ReadResult::Read || data.isEmpty())
        return;
    const qsizetype firstLf = data.indexOf('\n');
    if (firstLf >= 0)
        m_lineEnd = firstLf > 0 && data.at(firstLf - 1) == '\r' ? QByteArray("\r\n") : QByteArray("\n");
    m_endsWithLineEnd = data.endsWith('\n');
    m_lines = data.split('\n');
    if (m_endsWithLineEnd)
        m_lines.removeLast();
}

QString IniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const Place place = locate(m_lines, section, key);
    if (place.key < 0)
        return def;
    return valueText(m_lines.at(place.key), place.valueStart);
}

int IniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    int value = def;
    if (!parseInteger(ReadString(section, key, QString()), &value))
        return def;
    return value;
}

bool IniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::insertLine(qsizetype at, const QByteArray &content)
{
    const bool crlf = m_lineEnd == "\r\n";
    if (at == m_lines.size()) {
        // The old last line is last no more and needs the line end it lacked.
        if (!m_endsWithLineEnd && !m_lines.isEmpty() && crlf && !m_lines.last().endsWith('\r'))
            m_lines.last() += '\r';
        m_endsWithLineEnd = true;
    }
    m_lines.insert(at, crlf ? content + '\r' : content);
}

void IniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    m_dirty = true;
    const QByteArray bytes = valueBytes(value);
    const Place place = locate(m_lines, section, key);
    if (place.key >= 0) {
        QByteArray &line = m_lines[place.key];
        const bool cr = line.endsWith('\r');
        const QByteArray text = withoutCr(line);
        qsizetype start = place.valueStart;
        while (start < text.size() && isBlank(text.at(start)))
            ++start;
        line = text.left(start) + bytes;
        if (cr)
            line += '\r';
        return;
    }
    const QByteArray keyLine = TextCodec::encode(key) + '=' + bytes;
    if (place.section >= 0) {
        qsizetype at = place.end;
        while (at > place.section + 1 && withoutCr(m_lines.at(at - 1)).trimmed().isEmpty())
            --at;
        insertLine(at, keyLine);
        return;
    }
    if (!m_lines.isEmpty() && !withoutCr(m_lines.last()).trimmed().isEmpty())
        insertLine(m_lines.size(), QByteArray());
    insertLine(m_lines.size(), '[' + TextCodec::encode(section) + ']');
    insertLine(m_lines.size(), keyLine);
}

void IniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::UpdateFile()
{
    if (!m_dirty)
        return;
    const QString path = QFileInfo(m_path).absoluteFilePath();
    const auto fail = [&path] { throw EIniFileException(ErrorMessages::unableToWrite(path)); };

    // The replace renames a new file over the old one, which the folder's
    // permissions allow even when the file itself is read-only. A file the
    // user may not write must stay as it is, so try it first.
    if (QFileInfo::exists(path)) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            fail();
        ::close(fd);
    }

    QByteArray bytes = m_lines.join('\n');
    if (m_endsWithLineEnd && !m_lines.isEmpty())
        bytes += '\n';

    if (m_keepAside && QFileInfo::exists(path)) {
        if (DurableFile::KeepAsDamaged(path).isEmpty())
            fail();
    }
    m_keepAside = false;

    if (DurableFile::Replace(path, bytes) != DurableFile::ReplaceResult::Replaced)
        fail();
    m_dirty = false;
}

namespace {
QString nameKey(const QString &section, const QString &key)
{
    return section.toCaseFolded() + QChar(0) + key.toCaseFolded();
}
}

IniKeyReader::IniKeyReader(const QString &path, const QList<Name> &wanted)
{
    QSet<QString> sections;
    QSet<QString> keys;
    for (const Name &n : wanted) {
        sections.insert(n.section.toCaseFolded());
        keys.insert(nameKey(n.section, n.key));
    }

    // Only a regular file: a folder, a pipe or a device of that name reads as
    // no file at all, and none of them can make the read wait or run on.
    if (!QFileInfo(path).isFile())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray data = file.read(MaxReadBytes + 1);
    if (data.size() > MaxReadBytes) {
        // The line the cap cuts through is left out whole.
        data.truncate(MaxReadBytes);
        const qsizetype lastLf = data.lastIndexOf('\n');
        data.truncate(lastLf < 0 ? 0 : lastLf);
    }

    QSet<QString> seenSections;
    QString current;   // the folded name of the section we are in
    bool counts = false;   // whether that section is one asked for, met first
    qsizetype at = 0;
    bool first = true;
    while (at < data.size() && m_values.size() < keys.size()) {
        qsizetype end = data.indexOf('\n', at);
        if (end < 0)
            end = data.size();
        const QByteArray raw = data.sliced(at, end - at);
        at = end + 1;
        const Line line = parse(raw, first);
        first = false;
        if (line.kind == Kind::Section) {
            current = TextCodec::decode(line.name).toCaseFolded();
            // Only the first section of a name counts.
            counts = sections.contains(current) && !seenSections.contains(current);
            seenSections.insert(current);
        } else if (line.kind == Kind::Key && counts) {
            const QString name = current + QChar(0) + TextCodec::decode(line.name).toCaseFolded();
            if (keys.contains(name) && !m_values.contains(name))
                m_values.insert(name, valueText(raw, line.valueStart));
        }
    }
}

QString IniKeyReader::ReadString(const QString &section, const QString &key, const QString &def) const
{
    return m_values.value(nameKey(section, key), def);
}
