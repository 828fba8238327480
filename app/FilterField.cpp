/*
 * Hands keys on to the line edit, except Down, Enter, Return and Esc pressed without modifiers,
 * which become signals and go no further.
 */
#include "app/FilterField.h"
#include <QKeyEvent>

FilterField::FilterField(QWidget *parent) : QLineEdit(parent)
{
    setClearButtonEnabled(true);
}

void FilterField::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag is dropped, so Enter on the number pad counts as plain Enter.
    const auto plain = event->modifiers() & ~Qt::KeypadModifier;
    if (plain == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            emit toList();
            event->accept();
            return;
        case Qt::Key_Escape:
            emit dismissed();
            event->accept();
            return;
        default:
            break;
        }
    }
    QLineEdit::keyPressEvent(event);
}
