/*
 * Two stacked arrow buttons step a number held in a line edit. The edit's text is the value, and
 * m_position keeps the last value read or written, to fall back on when the text is not a number.
 * Button clicks and Up/Down key presses in the edit both go through stepBy, which reads the edit
 * again each time.
 */
#include "widgets/TUpDown.h"
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

TUpDown::TUpDown(QLineEdit *buddy, int minimum, int maximum, QWidget *parent)
    : QWidget(parent), m_buddy(buddy), m_minimum(minimum), m_maximum(maximum), m_position(minimum)
{
    auto makeButton = [this](Qt::ArrowType arrow, int step) {
        auto *b = new QToolButton(this);
        b->setArrowType(arrow);
        b->setAutoRepeat(true);
        // Without focus, a click leaves focus in the edit, whose key presses the filter watches.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(false);
        connect(b, &QToolButton::clicked, this, [this, step] { stepBy(step); });
        return b;
    };
    upButton = makeButton(Qt::UpArrow, 1);
    downButton = makeButton(Qt::DownArrow, -1);
    setFocusPolicy(Qt::NoFocus);

    bool ok = false;
    const int start = m_buddy->text().trimmed().toInt(&ok);
    if (ok)
        m_position = qBound(m_minimum, start, m_maximum);
    m_buddy->installEventFilter(this);
}

void TUpDown::stepBy(int steps)
{
    bool ok = false;
    const int typed = m_buddy->text().trimmed().toInt(&ok);
    if (ok)
        m_position = qBound(m_minimum, typed, m_maximum);
    // Widened to qint64 so that a large step near the int limits cannot overflow before clamping;
    // for example, maximum 10, position 9 and a step of +5 give 10.
    m_position = int(qBound(qint64(m_minimum), qint64(m_position) + steps, qint64(m_maximum)));
    m_buddy->setText(QString::number(m_position));
}

bool TUpDown::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_buddy && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Keypad arrows arrive with KeypadModifier, so they count as plain arrows.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (key->key() == Qt::Key_Up) {
                stepBy(1);
                return true;
            }
            if (key->key() == Qt::Key_Down) {
                stepBy(-1);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TUpDown::resizeEvent(QResizeEvent *)
{
    const int upHeight = height() / 2;
    upButton->setGeometry(0, 0, width(), upHeight);
    downButton->setGeometry(0, upHeight, width(), height() - upHeight);
}
