#pragma once
// Built-in texts of the program (Slovak), each defined once.
#include <QString>

namespace BuiltinText {
inline const QString NewTitle = QStringLiteral("Nová úloha");
inline const QString EditTitle = QStringLiteral("Editovať úlohu");
inline const QString Error = QStringLiteral("Pozor, v programe došlo k nečakanej chybe");
inline const QString NonSelectTask = QStringLiteral("Nie je označená žiadna úloha");
inline const QString ExitApp = QStringLiteral("Ukončiť");
}

// The product name: window caption, application title, tray hint.
inline const QString ProductName = QStringLiteral("Tidemarkpost");
