#pragma once
// What assistive technology sees of a date or time picker: a spin box whose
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

namespace AccessiblePicker {
// Makes the pickers' interface known to Qt; any number of calls.
void InstallFactory();
// The number that stands for the picker's value: the day (a date picker)
// or the minute of the day (a time picker).
double NumericValue(const QDateTimeEdit *edit);
}
