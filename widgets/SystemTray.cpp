#include "widgets/SystemTray.h"
#include "widgets/SystemTraySeam.h"
#include <QApplication>
#include <QEvent>
#include <QSystemTrayIcon>
#include <QWidget>
#include <QWindow>

namespace SystemTray {
namespace {
std::optional<bool> testAnswer;

// Qt blocks no window that is a child of the modal window: when the modal
// window blocks the icon's window, the icon's window is made a transient
// child of it (only Qt sees that; an embedded icon has no frame).
class ModalPassage : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowBlocked && watched->isWidgetType()
            && watched->inherits("QSystemTrayIconSys")) {
            QWindow *icon = static_cast<QWidget *>(watched)->windowHandle();
            const QWidget *modal = QApplication::activeModalWidget();
            if (icon && modal && modal->windowHandle())
                icon->setTransientParent(modal->windowHandle());
        }
        return false;
    }
};
}

bool Available() { return testAnswer ? *testAnswer : QSystemTrayIcon::isSystemTrayAvailable(); }
void SetAvailableOverride(std::optional<bool> available) { testAnswer = available; }

void KeepIconClickableOverModalWindows()
{
    static ModalPassage *passage = nullptr;
    if (passage)
        return;
    passage = new ModalPassage(qApp);
    qApp->installEventFilter(passage);
}
}
