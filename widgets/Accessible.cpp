/*
 * Presents a QDateEdit or QTimeEdit that also inherits AccessiblePickerMark to assistive
 * technology as one spin box with no children. Its value is a number, the day or the minute of the
 * day. Its selection and caret come from the accessible interface of the picker's line edit, which
 * is looked up afresh on each call. factory builds this interface only for such marked pickers,
 * InstallFactory hands factory to Qt once, and Renew drops an interface Qt has cached so that the
 * next query is answered anew.
 */
#include "widgets/Accessible.h"
#include <QAccessibleWidget>
#include <QDateEdit>
#include <QLineEdit>
#include <QTimeEdit>

namespace {
class PickerAccessible : public QAccessibleWidget, public QAccessibleValueInterface, public QAccessibleTextInterface {
public:
    // w and mark are the same object seen through two bases; factory passes both.
    PickerAccessible(QWidget *w, AccessiblePickerMark *mark) : QAccessibleWidget(w, QAccessible::SpinBox), m_mark(mark)
    {
    }

    // The text field inside is the picker itself to a reader.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    // Adds the two stepping actions, which doAction carries out with stepUp and stepDown on the
    // edit.
    QStringList actionNames() const override
    {
        return QAccessibleWidget::actionNames() << increaseAction() << decreaseAction();
    }
    void doAction(const QString &action) override
    {
        if (action == increaseAction())
            edit()->stepUp();
        else if (action == decreaseAction())
            edit()->stepDown();
        else
            QAccessibleWidget::doAction(action);
    }

    // The Value text is exactly what the field shows, so a reader speaks the date or time as
    // displayed.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return edit()->text();
        return QAccessibleWidget::text(t);
    }

    // Without these two cases Qt would not find the value and text interfaces this class
    // implements.
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // The value: a number that follows the shown text.
    QVariant currentValue() const override { return AccessiblePicker::NumericValue(edit()); }
    void setCurrentValue(const QVariant &) override {}
    // The bounds use the same units as NumericValue, so the current value lies between them.
    QVariant maximumValue() const override { return bound(edit()->maximumDateTime()); }
    QVariant minimumValue() const override { return bound(edit()->minimumDateTime()); }
    QVariant minimumStepSize() const override { return 1; }

    // The text: what the field shows, read through its line edit.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        // With no line edit interface the selection is reported as empty at offset 0.
        if (auto *t = lineText())
            t->selection(selectionIndex, startOffset, endOffset);
        else
            *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return lineText() ? lineText()->selectionCount() : 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return lineText() ? lineText()->cursorPosition() : 0; }
    void setCursorPosition(int position) override
    {
        if (auto *t = lineText())
            t->setCursorPosition(position);
    }
    // Offsets index the edit's shown text, the same text characterCount measures.
    QString text(int startOffset, int endOffset) const override { return edit()->text().mid(startOffset, endOffset - startOffset); }
    int characterCount() const override { return int(edit()->text().size()); }
    QRect characterRect(int offset) const override { return lineText() ? lineText()->characterRect(offset) : QRect(); }
    int offsetAtPoint(const QPoint &point) const override { return lineText() ? lineText()->offsetAtPoint(point) : -1; }
    void scrollToSubstring(int, int) override {}
    // The whole text is reported as one run with no attributes.
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        Q_UNUSED(offset);
        return {};
    }

private:
    QDateTimeEdit *edit() const { return m_mark->pickerEdit(); }
    QAccessibleTextInterface *lineText() const
    {
        // Asked on every call rather than kept, so it follows whatever line edit the mark returns
        // now; null when that has no interface.
        QAccessibleInterface *line = QAccessible::queryAccessibleInterface(m_mark->pickerLineEdit());
        return line ? line->textInterface() : nullptr;
    }
    QVariant bound(const QDateTime &moment) const
    {
        // The minute is cut before the conversion: 13:30:59 gives 48659000 / 60000 = 810.
        return (edit()->displayedSections() & QDateTimeEdit::DateSections_Mask) ? double(moment.date().toJulianDay())
                                                                                : double(moment.time().msecsSinceStartOfDay() / 60000);
    }

    AccessiblePickerMark *m_mark;
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    // Any other class name is left to Qt's other factories.
    if (className != QLatin1String("QDateEdit") && className != QLatin1String("QTimeEdit"))
        return nullptr;
    // A plain date or time edit without the mark keeps Qt's own interface.
    if (auto *mark = dynamic_cast<AccessiblePickerMark *>(object))
        return new PickerAccessible(static_cast<QWidget *>(object), mark);
    return nullptr;
}
}

namespace Accessible {
void Renew(QObject *object)
{
    // With no assistive technology active there is no interface to replace.
    if (!QAccessible::isActive())
        return;
    // Deleting the cached interface by its id makes Qt build a new one through the factories at
    // the next query.
    if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}
}

namespace AccessiblePicker {
void InstallFactory()
{
    // The function-local static runs the lambda only on the first call, so the factory is
    // registered once however often this is called.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

double NumericValue(const QDateTimeEdit *edit)
{
    // A picker showing any date section counts in days, e.g. Julian day 2451545 for 1 January
    // 2000, and its time is ignored.
    if (edit->displayedSections() & QDateTimeEdit::DateSections_Mask)
        return double(edit->date().toJulianDay());
    return double(edit->time().msecsSinceStartOfDay() / 60000);
}
}
