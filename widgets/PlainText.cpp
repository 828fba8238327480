#include "widgets/PlainText.h"
#include <QAction>
#include <QLabel>
#include <QTextDocument>

namespace PlainText {

namespace {
QString escaped(const QString &text, const char *whiteSpace)
{
    return QStringLiteral("<p style='white-space:%1'>%2</p>").arg(QLatin1String(whiteSpace), text.toHtmlEscaped());
}
}

QString ToolTip(const QString &text)
{
    // The tool tip decides by the same test whether to render markup.
    if (!Qt::mightBeRichText(text))
        return text;
    return escaped(text, "pre");
}

QString WrappedToolTip(const QString &text) { return escaped(text, "pre-wrap"); }

void SetToolTip(QWidget *widget, const QString &text) { widget->setToolTip(ToolTip(text)); }

void SetToolTip(QAction *action, const QString &text) { action->setToolTip(ToolTip(text)); }

QLabel *Label(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

}
