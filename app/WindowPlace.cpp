#include "app/WindowPlace.h"
#include "platform/IniFile.h"
#include "settings/SettingsFile.h"
#include <QRegion>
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

int ClientWidth(int storedWidth, int frameWidth, int minClientWidth, int maxOuter)
{
    const qint64 widest = qMax<qint64>(qint64(maxOuter) - frameWidth, minClientWidth);
    return int(qBound<qint64>(minClientWidth, qint64(storedWidth) - frameWidth, widest));
}

namespace {
// A rectangle in 64 bits: a stored place may lie anywhere in int's range,
// where QRect's right edge would overflow.
struct Span {
    qint64 left, top, right, bottom;   // right and bottom exclusive

    static Span of(const QRect &r) { return {r.x(), r.y(), qint64(r.x()) + r.width(), qint64(r.y()) + r.height()}; }
    bool empty() const { return left >= right || top >= bottom; }
    Span clippedTo(const Span &o) const
    {
        return {qMax(left, o.left), qMax(top, o.top), qMin(right, o.right), qMin(bottom, o.bottom)};
    }
    // Only for a span that lies inside a QRect it was clipped to.
    QRect rect() const { return QRect(int(left), int(top), int(right - left), int(bottom - top)); }
    qint64 area() const { return empty() ? 0 : (right - left) * (bottom - top); }
};

// How far apart two spans are, across and down: 0 when they touch or overlap.
qint64 gap(const Span &a, const Span &b)
{
    const qint64 dx = qMax<qint64>(0, qMax(a.left - b.right, b.left - a.right));
    const qint64 dy = qMax<qint64>(0, qMax(a.top - b.bottom, b.top - a.bottom));
    return dx + dy;
}

qint64 regionArea(const QRegion &region)
{
    qint64 sum = 0;
    for (const QRect &r : region)
        sum += qint64(r.width()) * r.height();
    return sum;
}
}

std::optional<QRect> Reachable(const QPoint &topLeft, const QSize &outer, const QList<QRect> &areas,
                               int titleBarHeight)
{
    QList<QRect> screens;
    for (const QRect &a : areas)
        if (!a.isEmpty())
            screens.append(a);
    if (screens.isEmpty() || outer.isEmpty())
        return std::nullopt;
    const Span window{topLeft.x(), topLeft.y(), qint64(topLeft.x()) + outer.width(),
                      qint64(topLeft.y()) + outer.height()};
    const Span titleBar{window.left, window.top, window.right, window.top + qBound(1, titleBarHeight, outer.height())};
    const qint64 gripWidth = qMin<qint64>(GripWidth, titleBar.right - titleBar.left);
    const qint64 gripHeight = qMax<qint64>(1, (titleBar.bottom - titleBar.top + 1) / 2);

    bool grabbable = false;
    QRegion visible;
    for (const QRect &a : screens) {
        const Span area = Span::of(a);
        const Span bar = titleBar.clippedTo(area);
        if (!bar.empty() && bar.right - bar.left >= gripWidth && bar.bottom - bar.top >= gripHeight)
            grabbable = true;
        const Span shown = window.clippedTo(area);
        if (!shown.empty())
            visible += shown.rect();
    }
    // A quarter of the window on screen is enough to know it and drag it back.
    if (grabbable && regionArea(visible) * 4 >= window.area())
        return std::nullopt;

    // The screen that shows most of the window, else the closest one.
    int nearest = 0;
    qint64 bestShown = -1, bestGap = 0;
    for (int i = 0; i < screens.size(); ++i) {
        const Span area = Span::of(screens[i]);
        const qint64 shown = window.clippedTo(area).area();
        const qint64 apart = gap(window, area);
        if (shown > bestShown || (shown == 0 && bestShown == 0 && apart < bestGap)) {
            nearest = i;
            bestShown = shown;
            bestGap = apart;
        }
    }
    const QRect area = screens[nearest];
    const int width = qMin(outer.width(), area.width());
    const int height = qMin(outer.height(), area.height());
    const qint64 left = qBound<qint64>(area.x(), window.left, qint64(area.x()) + area.width() - width);
    const qint64 top = qBound<qint64>(area.y(), window.top, qint64(area.y()) + area.height() - height);
    return QRect(int(left), int(top), width, height);
}
}

WindowPlace::Opening WindowPlace::FromSettings(const IniFile &ini, const Measures &m, const QSize &primaryScreen,
                                               const QList<QRect> &areas)
{
    const QPoint centred = Centred(primaryScreen, QSize(m.clientWidth + m.frameWidth, m.clientHeight + m.captionAndFrame));
    Opening o;
    o.topLeft = {ini.ReadInteger(SettingsFile::SectionWindow, SettingsFile::KeyLeft, centred.x()),
                 ini.ReadInteger(SettingsFile::SectionWindow, SettingsFile::KeyTop, centred.y())};
    const int stored = ini.ReadInteger(SettingsFile::SectionWindow, SettingsFile::KeyHeight, m.minClientHeight + m.captionAndFrame);
    o.clientHeight = ClientHeight(stored, m.captionAndFrame, m.minClientHeight);
    // A width stored on a wider desktop, or by hand, is no use beyond a screen.
    int widest = 0;
    for (const QRect &a : areas)
        widest = qMax(widest, a.width());
    const int storedWidth = ini.ReadInteger(SettingsFile::SectionWindow, SettingsFile::KeyWidth, m.clientWidth + m.frameWidth);
    o.clientWidth = ClientWidth(storedWidth, m.frameWidth, m.clientWidth, widest > 0 ? widest : storedWidth);
    // The caption is the outer height's extra less the bottom edge of the frame.
    const auto reachable = Reachable(o.topLeft, QSize(o.clientWidth + m.frameWidth, o.clientHeight + m.captionAndFrame),
                                     areas, m.captionAndFrame - m.frameWidth / 2);
    if (reachable) {
        o.topLeft = reachable->topLeft();
        o.clientHeight = ClientHeight(reachable->height(), m.captionAndFrame, m.minClientHeight);
        o.clientWidth = ClientWidth(reachable->width(), m.frameWidth, m.clientWidth, reachable->width());
    }
    return o;
}
