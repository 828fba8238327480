#include "app/Program.h"
#include "app/ErrorBox.h"
#include "app/Unit1.h"
#include "core/Organizer.h"
#include "dialogs/About.h"
#include "dialogs/Alarm.h"
#include "dialogs/Del.h"
#include "dialogs/New.h"
#include "dialogs/Settings.h"
#include "support/ProgramFolder.h"

Program::Program() : m_core(std::make_unique<Organizer>(ProgramFolder()))
{
    Form1 = new TForm1(*m_core);
    ErrorBox::Install(Form1, &m_core->Messages());
}

void Program::CreateDialogs()
{
    AboutBox = new TAboutBox(Form1);
    NewBox = new TNewBox(*m_core, Form1);
    SetBox = new TSetBox(*m_core, *Form1, Form1);
    DelBox = new TDelBox(*m_core, Form1);
    AlarmBox = new TAlarmBox(*m_core, Form1);
    Form1->SetDialogs({AboutBox, NewBox, SetBox, DelBox, AlarmBox});
}

template <typename T>
static void destroy(T *&window)
{
    delete window;
    window = nullptr;
}

Program::~Program()
{
    ErrorBox::Install(nullptr, nullptr);
    if (Form1)
        Form1->SetDialogs({});
    destroy(AlarmBox);
    destroy(DelBox);
    destroy(SetBox);
    destroy(NewBox);
    destroy(AboutBox);
    destroy(Form1);
}
