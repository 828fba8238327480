#pragma once
// Text from files, users or servers put into rich text: escaped so that
// nothing in it is taken as markup, its blanks and line breaks kept. Widget
// tool tips decide by themselves whether a text is rich text; the texts that
// may carry such text are made rich text here, always, so the decision is
// ours.
#include <QString>

namespace PlainTextMarkup {
enum class Lines { AsWritten, Wrapped };
// One paragraph showing `text` as it stands; Wrapped also breaks long lines
// at the width the tool tip gives it, which a plain tool tip never does.
QString Paragraph(const QString &text, Lines lines);
}
