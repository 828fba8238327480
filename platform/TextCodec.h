#pragma once
// 8-bit texts in files: a text that is valid UTF-8 is UTF-8, any other is
// Windows-1250 (files made on Windows). What we write is UTF-8.
#include <QByteArray>
#include <QString>

namespace TextCodec {
QString decode(const QByteArray &bytes);
QByteArray encode(const QString &text);
}
