#include "app/WindowPlace.h"
#include <QtGlobal>

namespace WindowPlace {
QPoint Centred(const QSize &screen, const QSize &outer)
{
    return {(screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2};
}

int ClientHeight(int storedHeight, int captionAndFrame, int minClientHeight)
{
    return qMax(storedHeight - captionAndFrame, minClientHeight);
}
}
