#pragma once
// Modal questions and messages. Tests install a hook that answers them
// without a person; the program shows real message boxes.
#include <QString>
#include <functional>

class QWidget;

namespace MessageBoxes {
enum class Icon { None, Error, Information };
enum class Buttons { Ok, OkCancel };
enum class Result { Ok, Cancel };

struct Request {
    QWidget *parent = nullptr;
    QString caption;
    QString text;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
};

// Shows the box modally (text as plain text) and returns the answer. Esc and
// the close button give Cancel where there is one, else Ok.
Result Show(const Request &request);

// A note of the program's own: an information box with the product name for
// its caption.
Result Inform(QWidget *parent, const QString &text);

using Hook = std::function<Result(const Request &)>;
// A hook answers every box in place of the user; an empty hook removes it.
void SetTestHook(Hook hook);
}
