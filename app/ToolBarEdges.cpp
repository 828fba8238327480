#include "app/ToolBarEdges.h"
#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QWidget>
#include <qdrawutil.h>

bool ToolBarEdges::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Paint)
        return false;
    if (m_painting)
        return false;   // the bar's own paint, sent from below
    auto *bar = static_cast<QWidget *>(watched);
    m_painting = true;
    QCoreApplication::sendEvent(bar, event);
    m_painting = false;
    QPainter painter(bar);
    const int w = bar->width(), h = bar->height();
    qDrawShadeLine(&painter, 0, 1, w - 1, 1, bar->palette(), true, 1, 0);   // y is the middle of the two lines
    qDrawShadeLine(&painter, 0, h - 1, w - 1, h - 1, bar->palette(), true, 1, 0);
    return true;
}
