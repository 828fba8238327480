#pragma once
// Asking for a file to open: the platform's dialog where the desktop has one,
// Qt's own otherwise. It remembers the last chosen file for its next opening.
// Tests install a hook that answers in place of the user.
#include <QString>
#include <functional>
#include <optional>

class QWidget;

class OpenFileDialog {
public:
    QString Filter;     // as Qt's file dialogs take it: "Wave Files (*.wav)"
    QString FileName;   // the last chosen file, where the next opening starts

    // True when the user chose a file; FileName is then its full path.
    bool Execute(QWidget *parent);

    // Gets the file the dialog starts at and the filter; gives the chosen
    // file, or nothing for a cancelled dialog. An empty hook removes it.
    using Hook = std::function<std::optional<QString>(const QString &fileName, const QString &filter)>;
    static void SetTestHook(Hook hook);
};
