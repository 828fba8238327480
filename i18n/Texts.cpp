/*
 * Holds the built-in texts and the section and key under which a language file may replace each
 * one, one table row per TextId. Entry indexes the table by the id's number, so the rows must sit
 * in TextId order; a compile-time walk over the rows stops the build if any row is out of place.
 * Builtin turns a row's text into a QString, and MessageTexts::ApplyTexts copies the message texts
 * out of whatever lookup it is given, so the same fields serve the built-in language and any file.
 */
#include "i18n/Texts.h"
#include <array>

namespace {
using T = TextId;
// Each row is id, section, key, built-in text. Section and key together name an entry: Label and
// Title each appear under several sections, and a key need not match its id's name (AlarmBadAmount
// is read as LabelBadAmount under AlarmDialog, CalendarFileFilter as FileFilter under Calendar).
// The array's size is TextId::Count, so more rows than the enum has do not compile.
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
    {T::CmdHelpUsage, u"CommandLine", u"HelpUsage", u"Použitie: %1 [príkaz] [voľby]"},
    {T::CmdHelpNoCommand, u"CommandLine", u"HelpNoCommand", u"Bez príkazu sa spustí program s oknom; ak už beží, príde do popredia."},
    {T::CmdHelpCommands, u"CommandLine", u"HelpCommands", u"Príkazy:"},
    {T::CmdHelpAdd, u"CommandLine", u"HelpAdd", u"pridá úlohu (slová textu sa spoja medzerou) a vypíše jej riadok"},
    {T::CmdHelpList, u"CommandLine", u"HelpList", u"vypíše úlohy v poradí zoznamu, jeden riadok na úlohu"},
    {T::CmdHelpDone, u"CommandLine", u"HelpDone", u"označí úlohu číslo N ako hotovú"},
    {T::CmdHelpUndone, u"CommandLine", u"HelpUndone", u"zruší označenie úlohy číslo N ako hotovej"},
    {T::CmdHelpDelete, u"CommandLine", u"HelpDelete", u"vymaže úlohu číslo N"},
    {T::CmdHelpShow, u"CommandLine", u"HelpShow", u"prenesie bežiaci program do popredia"},
    {T::CmdHelpQuit, u"CommandLine", u"HelpQuit", u"ukončí bežiaci program a zapíše jeho súbory"},
    {T::CmdHelpOptions, u"CommandLine", u"HelpOptions", u"Voľby:"},
    {T::CmdHelpDue, u"CommandLine", u"HelpDue", u"termín pridávanej úlohy"},
    {T::CmdHelpAlarm, u"CommandLine", u"HelpAlarm", u"alarm pridávanej úlohy; čas bez dátumu je dnes, alebo zajtra, ak už prešiel"},
    {T::CmdHelpJson, u"CommandLine", u"HelpJson", u"vypíše zoznam ako pole JSON"},
    {T::CmdHelpOpen, u"CommandLine", u"HelpOpen", u"len nehotové úlohy"},
    {T::CmdHelpDoneFilter, u"CommandLine", u"HelpDoneFilter", u"len hotové úlohy"},
    {T::CmdHelpOverdue, u"CommandLine", u"HelpOverdue", u"len úlohy po termíne"},
    {T::CmdHelpToday, u"CommandLine", u"HelpToday", u"len úlohy s termínom dnes"},
    {T::CmdHelpText, u"CommandLine", u"HelpText", u"vykoná príkaz, len ak má úloha N presne tento text"},
    {T::CmdHelpHelp, u"CommandLine", u"HelpHelp", u"vypíše túto pomoc"},
    {T::CmdHelpVersion, u"CommandLine", u"HelpVersion", u"vypíše verziu programu"},
    {T::CmdHelpDates, u"CommandLine", u"HelpDates", u"Dátum: %1. Dátum a čas: %2."},
    {T::CmdHelpListLine, u"CommandLine", u"HelpListLine", u"Riadok zoznamu: číslo, [x] pri hotovej úlohe, termín, alarm a text, oddelené tabulátorom; - znamená nič, zlom riadka v texte je \\n a spätná lomka \\\\."},
    {T::CmdHelpExitCodes, u"CommandLine", u"HelpExitCodes", u"Návratové kódy: 0 vykonané, 1 chybný príkaz, 2 chybná hodnota, 3 úloha sa nenašla alebo má iný text, 4 súbor sa nedal prečítať alebo zapísať."},
    {T::CmdSeeHelp, u"CommandLine", u"SeeHelp", u"Pomoc vypíše %1 --help."},
    {T::CmdNoCommand, u"CommandLine", u"NoCommand", u"Chýba príkaz."},
    {T::CmdUnknownCommand, u"CommandLine", u"UnknownCommand", u"Neznámy príkaz: %1"},
    {T::CmdUnknownOption, u"CommandLine", u"UnknownOption", u"Neznáma voľba: %1"},
    {T::CmdMissingValue, u"CommandLine", u"MissingValue", u"Voľbe %1 chýba hodnota."},
    {T::CmdOptionTwice, u"CommandLine", u"OptionTwice", u"Voľba %1 je zadaná viac ráz."},
    {T::CmdOptionNotFor, u"CommandLine", u"OptionNotFor", u"Voľba %1 nepatrí k príkazu %2."},
    {T::CmdOneFilter, u"CommandLine", u"OneFilter", u"Zadajte najviac jednu z volieb --open, --done, --overdue, --today."},
    {T::CmdMissingText, u"CommandLine", u"MissingText", u"Chýba text úlohy."},
    {T::CmdMissingNumber, u"CommandLine", u"MissingNumber", u"Chýba číslo úlohy."},
    {T::CmdExtraArgument, u"CommandLine", u"ExtraArgument", u"Nadbytočný argument: %1"},
    {T::CmdBadDate, u"CommandLine", u"BadDate", u"%1 nie je dátum. Zadajte ho v tvare %2."},
    {T::CmdBadAlarm, u"CommandLine", u"BadAlarm", u"%1 nie je dátum a čas alarmu. Zadajte ho v tvare %2."},
    {T::CmdBadNumber, u"CommandLine", u"BadNumber", u"%1 nie je číslo úlohy. Zadajte celé číslo od 1, ako ho vypíše príkaz list."},
    {T::CmdEmptyText, u"CommandLine", u"EmptyText", u"Text úlohy je prázdny."},
    {T::CmdTextTooLong, u"CommandLine", u"TextTooLong", u"Text má %1 bajtov; úloha môže mať najviac %2."},
    {T::CmdTooManyTasks, u"CommandLine", u"TooManyTasks", u"Zoznam už má najväčší možný počet úloh (%1)."},
    {T::CmdNoSuchTask, u"CommandLine", u"NoSuchTask", u"Úloha číslo %1 v zozname nie je (úloh je %2)."},
    {T::CmdTextMismatch, u"CommandLine", u"TextMismatch", u"Úloha číslo %1 má iný text: %2"},
    {T::CmdCannotRead, u"CommandLine", u"CannotRead", u"Súbor %1 sa nedal prečítať: %2"},
    {T::CmdCannotWrite, u"CommandLine", u"CannotWrite", u"Súbor %1 sa nedal zapísať: %2"},
    {T::CmdFileHeld, u"CommandLine", u"FileHeld", u"má ho otvorený iný program"},
    {T::CmdNotADataFile, u"CommandLine", u"NotADataFile", u"nie je to súbor s úlohami"},
    {T::CmdFileDamaged, u"CommandLine", u"FileDamaged", u"je poškodený; spustite program, ktorý jeho kópiu odloží a prečítané úlohy zachová"},
    {T::CmdBadRequest, u"CommandLine", u"BadRequest", u"Bežiaci program požiadavke nerozumel: %1"},
    {T::CmdNoAnswer, u"CommandLine", u"NoAnswer", u"Bežiaci program neodpovedal: %1"},
    {T::CmdNotRunning, u"CommandLine", u"NotRunning", u"Program nebeží."},
    {T::CmdNoDisplay, u"CommandLine", u"NoDisplay", u"Program nebeží a bez displeja ho nemožno spustiť s oknom."},
    {T::ToolTipDue, u"MainDialog", u"ToolTipDue", u"Termín: %1"},
    {T::ToolTipAlarm, u"MainDialog", u"ToolTipAlarm", u"Alarm: %1 o %2"},
    {T::PopupUndo, u"MainDialog", u"PopupUndo", u"Späť"},
    {T::PopupClearDone, u"MainDialog", u"PopupClearDone", u"Vymazať hotové úlohy..."},
    {T::ClearDoneQuestion, u"Message", u"ClearDoneQuestion", u"Naozaj vymazať všetky hotové úlohy (%1)?"},
    {T::ToolButtonFilterHint, u"MainDialog", u"ToolButtonFilterHint", u"Hľadať v úlohách"},
    {T::FilterFieldName, u"MainDialog", u"FilterFieldName", u"Hľadaný text"},
    {T::PopupHideDone, u"MainDialog", u"PopupHideDone", u"Skryť hotové úlohy"},
    {T::UidFileKept, u"Message", u"UidFileKept",
     u"Súbor %1, v ktorom program uchováva identifikátory úloh pre kalendárové programy, sa nedal prečítať celý. Jeho pôvodný obsah je uložený ako %2. Žiadna úloha sa nestratila; úlohy, ktorých identifikátor sa nedal obnoviť, dostali nové."},
    {T::PopupExport, u"Calendar", u"PopupExport", u"Exportovať úlohy..."},
    {T::PopupImport, u"Calendar", u"PopupImport", u"Importovať úlohy..."},
    {T::CalendarFileFilter, u"Calendar", u"FileFilter", u"Súbory iCalendar (*.ics);;Všetky súbory (*)"},
    {T::ImportDone, u"Calendar", u"ImportDone", u"Zo súboru %1 pridané úlohy: %2, zmenené: %3, preskočené: %4."},
    {T::ImportTooMany, u"Calendar", u"ImportTooMany",
     u"Úlohy zo súboru %1 by sa do zoznamu nezmestili (najviac %2 úloh). Zoznam sa nezmenil."},
    {T::CmdHelpExport, u"CommandLine", u"HelpExport", u"zapíše zoznam ako súbor iCalendar (.ics); - na štandardný výstup"},
    {T::CmdHelpImport, u"CommandLine", u"HelpImport", u"pridá a zmení úlohy zo súboru iCalendar (.ics)"},
    {T::CmdMissingFile, u"CommandLine", u"MissingFile", u"Chýba názov súboru."},
}};

// Evaluated at compile time: true only when every row's id equals its position, which is what lets
// Entry find a row by index.
constexpr bool inOrder()
{
    // Example: with rows for ids 0, 1, 3 the third row sits at index 2 but holds id 3, so the loop
    // returns false there; a row dropped from the middle or two rows swapped are caught the same
    // way.
    for (std::size_t i = 0; i < Table.size(); ++i)
        if (std::size_t(Table[i].id) != i)
            return false;
    return true;
}
// A failed check stops the build, so a text added to TextId with its row placed elsewhere cannot
// ship with lookups landing on neighbouring texts.
static_assert(inOrder(), "the text table must follow the order of TextId");
}

namespace Texts {
// Indexes straight into the table with no range check: id must be one of the texts, below
// TextId::Count, and the static check above is what makes the row found the row for id.
const TextEntry &Entry(TextId id) { return Table[std::size_t(id)]; }
// Makes a QString from the row's built-in text; LanguageTexts' default constructor fills every
// text this way, and its file constructor uses the same text as the fallback for each key the file
// lacks.
QString Builtin(TextId id) { return Entry(id).builtin.toString(); }
}

// Copies the message texts out of text, one call per field; text is only called during this
// method, so a lookup from LanguageTexts::lookup() only has to outlive this call. The fields keep
// what they got, so a change of language shows in them only after ApplyTexts runs again.
void MessageTexts::ApplyTexts(const TextLookup &text)
{
    // These two come from the NewEditDialog section, not Message; their built-in texts equal the
    // new and edit tool buttons' hints, which are separate keys and can differ in a language file.
    NewTitleText = text(TextId::NewTitle);
    EditTitleText = text(TextId::EditTitle);
    // Error, NonSelectTask and ExitApp, like the fields after them, are keys of the Message
    // section; none of these three built-in texts holds a marker.
    ErrorText = text(TextId::Error);
    NonSelectTaskText = text(TextId::NonSelectTask);
    ExitAppText = text(TextId::ExitApp);
    // The built-in text holds two markers, %1 then %2.
    DataFileMergedText = text(TextId::DataFileMerged);
    // DataFileKept holds %1 then %2 as well, in the same order as DataFileMerged.
    DataFileKeptText = text(TextId::DataFileKept);
    // Its built-in text holds a single %1 marker.
    UnreadableDatesText = text(TextId::UnreadableDates);
    // TaskGone and TaskGoneAdded hold no markers, unlike the data-file texts above.
    TaskGoneText = text(TextId::TaskGone);
    TaskGoneAddedText = text(TextId::TaskGoneAdded);
    // UidFileKept holds %1 then %2 and is the last Message row of the table; not every Message row
    // is copied here, since ClearDoneQuestion, also in the Message section, has no field of its
    // own.
    UidFileKeptText = text(TextId::UidFileKept);
}
