#include "app/Application.h"
#include "BuildSettings.h"
#include "i18n/Texts.h"
#include "support/AppException.h"
#include <QEvent>

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(ProductName);   // also the window's class, named in the desktop entry
    // Docks match the running window to the installed desktop entry by this.
    setDesktopFileName(BuildSettings::AppId);
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    const bool paint = event->type() == QEvent::Paint;
    if (paint)
        ++AppExceptionState::paintDepth;
    bool result = false;
    const bool ok = Guarded([&] { result = QApplication::notify(receiver, event); });
    if (paint)
        --AppExceptionState::paintDepth;
    return ok ? result : false;
}
