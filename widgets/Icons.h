#pragma once
// The program's artwork, from the resources.
#include <QIcon>

namespace Icons {
QIcon application();
QIcon bellYellow();
QIcon bellGrey();
// The six command icons: 0 New, 1 Edit, 2 Delete, 3 Settings, 4 About, 5 End.
QIcon command(int index);
// The tool bar's last button: the filter field.
QIcon find();
}
