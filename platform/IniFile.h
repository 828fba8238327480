#pragma once
// INI files by the rules of the private-profile functions: sections and keys
// matched without regard to case, values trimmed and unquoted, integers in
// decimal or hex, booleans as integers. Writing touches only the key written.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

class IniFile {
public:
    // Reads the file at once; a missing or unreadable file, or one over a
    // megabyte, reads as empty. A file that is there but was not read (too
    // large, or not readable) is kept aside by the first UpdateFile under
    // the first free name of "<path>.damaged", "<path>.damaged.1", ... and
    // replaced by the keys written.
    explicit IniFile(const QString &path);

    const QString &fileName() const { return m_path; }

    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    int ReadInteger(const QString &section, const QString &key, int def) const;
    bool ReadBool(const QString &section, const QString &key, bool def) const;

    // Writes change the text held in memory; UpdateFile puts them in the file.
    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);

    // Replaces the file atomically with the text held; raises
    // EIniFileException "Unable to write to <path>" and leaves the old file
    // whole when it cannot (a kept-aside copy may then already exist).
    void UpdateFile();

private:
    QString m_path;
    // The file's lines split at LF. A CR before the LF stays with its line, so
    // lines we do not touch go back byte for byte whatever their ending.
    QList<QByteArray> m_lines;
    // The ending given to lines we add: the file's own (from its first line
    // end), LF for a new file.
    QByteArray m_lineEnd = "\n";
    bool m_endsWithLineEnd = true;   // whether the last line has its LF
    bool m_dirty = false;
    bool m_keepAside = false;   // the file is there but was not read

    void insertLine(qsizetype at, const QByteArray &content);
};

// Reads a few keys of a file the program never writes, by the rules above, in
// one pass. Made for files anyone may have put there: it keeps only the keys
// asked for, stops at the last of them, and reads no more than the first
// MaxReadBytes of the file (the line that limit cuts is left out).
class IniKeyReader {
public:
    struct Name {
        QString section;
        QString key;
    };
    static constexpr qsizetype MaxReadBytes = 1024 * 1024;

    // A missing or unreadable file, or anything but a regular file, reads as empty.
    IniKeyReader(const QString &path, const QList<Name> &wanted);

    // A key that was not asked for reads as missing.
    QString ReadString(const QString &section, const QString &key, const QString &def) const;

private:
    QHash<QString, QString> m_values;   // by folded section and key
};
