#pragma once
// The error log "error.log": one line per unexpected failure, appended only.
#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace ErrorLog {
inline const QString FileName = QStringLiteral("error.log");

// "<date and time> : <kind> - <message>\r\n" in UTF-8.
QByteArray FormatLine(const QDateTime &when, const QString &kind, const QString &message);
// Appends the line after the file's last byte, creating the file if needed.
// Returns false, writing nothing, when the file cannot be opened or another
// running copy is writing it.
bool Append(const QString &path, const QByteArray &line);
}
