#pragma once
// Etched lines along the top and bottom edges of the bar, drawn over what
// the bar paints itself, so the bar stands apart from the title and the list.
#include <QObject>

class ToolBarEdges : public QObject {
public:
    static constexpr int LineWidth = 2;

    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_painting = false;
};
