#pragma once
// The tool bar's own metrics: buttons side by side with no gaps or extra
// margins, separators as wide as we make them. The buttons keep the
// program's style.
#include <QProxyStyle>

class ToolBarMetrics : public QProxyStyle {
public:
    static constexpr int SeparatorWidth = 8;

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override;
};
