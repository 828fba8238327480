/*
 * Gives tool tips and labels that show text literally: a tool tip is wrapped as escaped markup
 * only when Qt would guess rich text, and a label is forced to plain format.
 */
#include "widgets/PlainText.h"
#include "support/PlainTextMarkup.h"
#include <QAction>
#include <QLabel>
#include <QTextDocument>

namespace PlainText {

QString ToolTip(const QString &text)
{
    // The tool tip decides by the same test whether to render markup.
    if (!Qt::mightBeRichText(text))
        return text;
    return PlainTextMarkup::Paragraph(text, PlainTextMarkup::Lines::AsWritten);
}

void SetToolTip(QWidget *widget, const QString &text) { widget->setToolTip(ToolTip(text)); }

void SetToolTip(QAction *action, const QString &text) { action->setToolTip(ToolTip(text)); }

QLabel *Label(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Set explicitly, since a label's default AutoText format guesses from the text whether it is
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

}
