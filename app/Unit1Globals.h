#pragma once
// The program's windows and the main window's lifecycle flags.
#include <QDate>

class TForm1;
class TAboutBox;
class TNewBox;
class TSetBox;
class TDelBox;
class TAlarmBox;

// The six windows, created once at start-up in this order.
inline TForm1 *Form1 = nullptr;
inline TAboutBox *AboutBox = nullptr;
inline TNewBox *NewBox = nullptr;
inline TSetBox *SetBox = nullptr;
inline TDelBox *DelBox = nullptr;
inline TAlarmBox *AlarmBox = nullptr;

// Where the main window stands between start-up and the first showing, and
// the day its list was last drawn for.
struct LifecycleFlags {
    bool FirstShow = false;
    bool MinimizeOnStart = false;
    QDate LastDate;
};
inline LifecycleFlags Lifecycle;
