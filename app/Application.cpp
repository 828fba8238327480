#include "app/Application.h"
#include "i18n/Texts.h"
#include "support/AppException.h"
#include <QEvent>

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(ProductName);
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
