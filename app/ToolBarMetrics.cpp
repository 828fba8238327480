/*
 * Zeroes tool bar item spacing, item margin and frame width, sets separators to SeparatorWidth,
 * and leaves every other metric to the base style.
 */
#include "app/ToolBarMetrics.h"

int ToolBarMetrics::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ToolBarItemSpacing:
    case PM_ToolBarItemMargin:
    case PM_ToolBarFrameWidth:
        return 0;
    case PM_ToolBarSeparatorExtent:
        return SeparatorWidth;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}
