#include "app/Commands.h"
#include "app/Unit1.h"

const std::array<Command, CommandCount> &Commands()
{
    static const std::array<Command, CommandCount> table{{
        {0, TextId::PopupNew, TextId::ToolButtonNewHint, &TForm1::MenuNewClick, &TForm1::MenuNewClick,
         QKeySequence(Qt::CTRL | Qt::Key_N), false},
        {1, TextId::PopupEdit, TextId::ToolButtonEditHint, &TForm1::MenuEditClick, nullptr,
         QKeySequence(Qt::CTRL | Qt::Key_E), false},
        {2, TextId::PopupDel, TextId::ToolButtonDelHint, &TForm1::MenuDelClick, nullptr, QKeySequence(Qt::Key_Delete),
         true},
        {3, TextId::PopupSet, TextId::ToolButtonSetHint, &TForm1::MenuSetClick, &TForm1::MenuTraySetClick,
         QKeySequence(), true},
        {4, TextId::PopupAbout, TextId::ToolButtonAboutHint, &TForm1::MenuAboutClick, &TForm1::MenuAboutClick,
         QKeySequence(), false},
        {5, TextId::PopupEnd, TextId::ToolButtonEndHint, &TForm1::MenuEndClick, &TForm1::MenuEndClick,
         QKeySequence(Qt::ALT | Qt::Key_F4), false},
    }};
    return table;
}
