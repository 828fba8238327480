#include "app/WindowPlace.h"
#include <QtGlobal>

namespace WindowPlace {
QPoint Centred(const QSize &screen, const QSize &outer)
{
    return {(screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2};
}

int ClientHeight(int storedHeight, int captionAndFrame, int minClientHeight)
{
    // In 64 bits: a stored height near the smallest int must not wrap.
    return int(qMax<qint64>(qint64(storedHeight) - captionAndFrame, minClientHeight));
}
}
