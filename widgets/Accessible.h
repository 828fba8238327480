#pragma once
// Accessibility interfaces of our own widgets. What assistive technology
// sees of a date or time picker: a spin box whose
// value is the text it shows, and whose number changes with every change of
// that text, so that each new date or time is spoken (Qt's own interface
// gives a date or time the number 0, and a reader skips an unchanged value).
#include <QDateTimeEdit>

// A picker to be seen this way inherits this as well as its edit class.
class AccessiblePickerMark {
public:
    virtual ~AccessiblePickerMark() = default;
    virtual QDateTimeEdit *pickerEdit() = 0;
    // The text field that shows the date or time.
    virtual QLineEdit *pickerLineEdit() = 0;
};

namespace Accessible {
// Qt makes an object's interface at the first event about it, which may come
// while the object is still being built and is not yet of its own class:
// a widget with an interface of its own calls this at the end of its
// constructor, so that the next question gets the right one.
void Renew(QObject *object);
}

namespace AccessiblePicker {
// Makes the pickers' interface known to Qt; any number of calls.
void InstallFactory();
// The number that stands for the picker's value: the day (a date picker)
// or the minute of the day (a time picker).
double NumericValue(const QDateTimeEdit *edit);
}
