/*
 * Turns bytes from a file into text: pure ASCII is read as is, valid UTF-8 as UTF-8, and anything
 * else as Windows-1250, with Latin-1 as the last resort; writing is always UTF-8.
 */
#include "platform/TextCodec.h"
#include <QStringDecoder>

namespace TextCodec {

static bool isAscii(const QByteArray &bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

QString decode(const QByteArray &bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    // Stateless, so a single invalid sequence sets hasError and sends the whole text to
    // Windows-1250.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder cp1250("windows-1250");
    if (cp1250.isValid())
        return cp1250.decode(bytes);
    return QString::fromLatin1(bytes);
}

QByteArray encode(const QString &text) { return text.toUtf8(); }

}
