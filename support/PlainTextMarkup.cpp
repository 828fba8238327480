/*
 * Wraps escaped text in one paragraph whose white-space style keeps its blanks and line breaks.
 */
#include "support/PlainTextMarkup.h"

namespace PlainTextMarkup {
QString Paragraph(const QString &text, Lines lines)
{
    const QLatin1String whiteSpace(lines == Lines::Wrapped ? "pre-wrap" : "pre");
    return QStringLiteral("<p style='white-space:%1'>%2</p>").arg(whiteSpace, text.toHtmlEscaped());
}
}
