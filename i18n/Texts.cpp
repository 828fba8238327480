#include "i18n/Texts.h"
#include <array>

namespace {
using T = TextId;
constexpr std::array<TextEntry, std::size_t(TextId::Count)> Table{{
    {T::PopupNew, u"MainDialog", u"PopupNew", u"Nová..."},
    {T::PopupEdit, u"MainDialog", u"PopupEdit", u"Editovať..."},
    {T::PopupDel, u"MainDialog", u"PopupDel", u"Vymazať"},
    {T::PopupSet, u"MainDialog", u"PopupSet", u"Nastavenie..."},
    {T::PopupAbout, u"MainDialog", u"PopupAbout", u"O aplikácii"},
    {T::PopupEnd, u"MainDialog", u"PopupEnd", u"Koniec"},
    {T::ListViewTask, u"MainDialog", u"ListViewTask", u"Úloha"},
    {T::ListViewTermin, u"MainDialog", u"ListViewTermin", u"Termín"},
    {T::ToolButtonNewHint, u"MainDialog", u"ToolButtonNewHint", u"Nová úloha"},
    {T::ToolButtonEditHint, u"MainDialog", u"ToolButtonEditHint", u"Editovať úlohu"},
    {T::ToolButtonDelHint, u"MainDialog", u"ToolButtonDelHint", u"Vymazať úlohu"},
    {T::ToolButtonSetHint, u"MainDialog", u"ToolButtonSetHint", u"Nastavenie aplikácie"},
    {T::ToolButtonAboutHint, u"MainDialog", u"ToolButtonAboutHint", u"O aplikácii"},
    {T::ToolButtonEndHint, u"MainDialog", u"ToolButtonEndHint", u"Koniec programu"},
    {T::ButtonOk, u"AllDialog", u"ButtonOk", u"Ok"},
    {T::ButtonCancel, u"AllDialog", u"ButtonCancel", u"Storno"},
    {T::NewEditLabel, u"NewEditDialog", u"Label", u"Úloha"},
    {T::GroupTermin, u"NewEditDialog", u"GroupTermin", u"Termín"},
    {T::GroupTerminLabelDate, u"NewEditDialog", u"GroupTerminLabelDate", u"Dátum"},
    {T::GroupAlarm, u"NewEditDialog", u"GroupAlarm", u"Alarm"},
    {T::GroupAlarmLabelDate, u"NewEditDialog", u"GroupAlarmLabelDate", u"Dátum"},
    {T::GroupAlarmLabelTime, u"NewEditDialog", u"GroupAlarmLabelTime", u"Čas"},
    {T::DelTitle, u"DelDialog", u"Title", u"Vymazanie"},
    {T::DelLabel, u"DelDialog", u"Label", u"Naozaj vymazať úlohu?"},
    {T::SettingsTitle, u"SettingsDialog", u"Title", u"Nastavenie"},
    {T::GroupApplication, u"SettingsDialog", u"GroupApplication", u"Aplikácia"},
    {T::CheckboxAutorun, u"SettingsDialog", u"CheckboxAutorun", u"Spúšťať pri prihlásení"},
    {T::CheckboxStayOnTop, u"SettingsDialog", u"CheckboxStayOnTop", u"Okno vždy navrchu"},
    {T::CheckboxTrayIcon, u"SettingsDialog", u"CheckboxTrayIcon", u"Minimalizovať do ikony"},
    {T::CheckboxTrayIconStart, u"SettingsDialog", u"CheckboxTrayIconStart", u"Spúšťať minimalizované"},
    {T::CheckboxScreenMagnet, u"SettingsDialog", u"CheckboxScreenMagnet", u"Prichytávať k okrajom obrazovky"},
    {T::CheckboxNoTerminSort, u"SettingsDialog", u"CheckboxNoTerminSort", u"Netermínované úlohy radiť na koniec zoznamu"},
    {T::CheckboxAlarmSound, u"SettingsDialog", u"CheckboxAlarmSound", u"Zvuková signalizácia alarmu"},
    {T::ButtonBrowseAlarmSound, u"SettingsDialog", u"ButtonBrowseAlarmSound", u"Nalistovať..."},
    {T::GroupLocalization, u"SettingsDialog", u"GroupLocalization", u"Lokalizácia"},
    {T::LabelLanguage, u"SettingsDialog", u"LabelLanguage", u"Jazyk"},
    {T::AlarmTitle, u"AlarmDialog", u"Title", u"Alarm"},
    {T::GroupSnooze, u"AlarmDialog", u"GroupSnooze", u"Alarm posunúť o"},
    {T::ComboSnoozeMin, u"AlarmDialog", u"ComboSnoozeMin", u"Minút"},
    {T::ComboSnoozeHour, u"AlarmDialog", u"ComboSnoozeHour", u"Hodín"},
    {T::ComboSnoozeDay, u"AlarmDialog", u"ComboSnoozeDay", u"Dní"},
    {T::ComboSnoozeMonth, u"AlarmDialog", u"ComboSnoozeMonth", u"Mesiacov"},
    {T::ComboSnoozeYear, u"AlarmDialog", u"ComboSnoozeYear", u"Rokov"},
    {T::ButtonSnooze, u"AlarmDialog", u"ButtonSnooze", u"Posunúť"},
    {T::ButtonConfirm, u"AlarmDialog", u"ButtonConfirm", u"Potvrdiť"},
    {T::NewTitle, u"NewEditDialog", u"NewTitle", u"Nová úloha"},
    {T::EditTitle, u"NewEditDialog", u"EditTitle", u"Editovať úlohu"},
    {T::Error, u"Message", u"Error", u"Pozor, v programe došlo k nečakanej chybe"},
    {T::NonSelectTask, u"Message", u"NonSelectTask", u"Nie je označená žiadna úloha"},
    {T::ExitApp, u"Message", u"ExitApp", u"Ukončiť"},
    {T::ListViewName, u"MainDialog", u"ListViewName", u"Zoznam úloh"},
    {T::ToolBarName, u"MainDialog", u"ToolBarName", u"Panel nástrojov"},
    {T::ListViewDone, u"MainDialog", u"ListViewDone", u"hotová"},
    {T::ListViewDue, u"MainDialog", u"ListViewDue", u"termín %1"},
    {T::ListViewOverdue, u"MainDialog", u"ListViewOverdue", u"po termíne"},
    {T::ListViewDueToday, u"MainDialog", u"ListViewDueToday", u"termín dnes"},
    {T::ListViewAlarm, u"MainDialog", u"ListViewAlarm", u"alarm %1 o %2"},
    {T::DataFileMerged, u"Message", u"DataFileMerged",
     u"Súbor s úlohami %1 zmenil iný program alebo sa pri spustení nedal prečítať. Jeho verzia je uložená ako %2 a jeho úlohy, ktoré v zozname chýbali, sú pridané do zoznamu."},
    {T::DataFileKept, u"Message", u"DataFileKept",
     u"Súbor s úlohami %1 sa nedal prečítať celý. Jeho pôvodný obsah je uložený ako %2."},
    {T::UnreadableDates, u"Message", u"UnreadableDates",
     u"Niektoré dátumy sa nedali prečítať (počet: %1). Tieto úlohy sú zobrazené bez farby termínu a ich alarmy "
     u"nezvonia. Podrobnosti sú v súbore error.log."},
    {T::AlarmBadAmount, u"AlarmDialog", u"LabelBadAmount", u"Zadajte platný počet"},
    {T::TaskGone, u"Message", u"TaskGone", u"Táto úloha už v zozname nie je."},
    {T::TaskGoneAdded, u"Message", u"TaskGoneAdded",
     u"Upravovaná úloha už v zozname nie je. Jej text je pridaný do zoznamu ako nová úloha."},
}};

constexpr bool inOrder()
{
    for (std::size_t i = 0; i < Table.size(); ++i)
        if (std::size_t(Table[i].id) != i)
            return false;
    return true;
}
static_assert(inOrder(), "the text table must follow the order of TextId");
}

namespace Texts {
const TextEntry &Entry(TextId id) { return Table[std::size_t(id)]; }
QString Builtin(TextId id) { return Entry(id).builtin.toString(); }
}

void MessageTexts::ApplyTexts(const TextLookup &text)
{
    NewTitleText = text(TextId::NewTitle);
    EditTitleText = text(TextId::EditTitle);
    ErrorText = text(TextId::Error);
    NonSelectTaskText = text(TextId::NonSelectTask);
    ExitAppText = text(TextId::ExitApp);
    DataFileMergedText = text(TextId::DataFileMerged);
    DataFileKeptText = text(TextId::DataFileKept);
    UnreadableDatesText = text(TextId::UnreadableDates);
    TaskGoneText = text(TextId::TaskGone);
    TaskGoneAddedText = text(TextId::TaskGoneAdded);
}
