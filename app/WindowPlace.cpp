/*
 * Works out where the main window opens and stores its normal rectangle in the settings.
 * RestoreWindowPlace reads the four geometry keys and collects the free area of every screen, with
 * the primary screen first. It estimates the frame from style metrics and lets FirstWindowRect
 * choose between the remembered rectangle and one centred on the primary screen. The maximized
 * flag is applied again only when the remembered rectangle was kept. SaveWindowPlace writes the
 * same keys, taking the normal geometry of a maximized or full-screen window so the stored size is
 * never the screen's.
 */
#include "WindowPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace {

const char* const LeftKey = "Window/Left";
const char* const TopKey = "Window/Top";
const char* const WidthKey = "Window/Width";
const char* const HeightKey = "Window/Height";
const char* const MaximizedKey = "Window/Maximized";

// Border on the left, right and bottom, title plus border on top. Example: client (100,100)
// 800x600 with Border 4 and Title 20 gives (96,76) 808x628.
QRect WithFrame(const QRect& client, TFrameAllowance frame) {
    return client.adjusted(-frame.Border, -frame.Title - frame.Border, frame.Border, frame.Border);
}

// The real frame is unknown before the window is shown, so the style's sub-window frame width and
// title bar height stand in for it.
TFrameAllowance EstimatedFrame(const QWidget& window) {
    const QStyle* style = window.style();
    return {style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window),
            style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window)};
}

} // namespace

QRect FirstWindowRect(const QRect& remembered, const QList<QRect>& areas, QSize preferred, QSize minimum,
                      TFrameAllowance frame) {
    // With no screens the window opens at the origin, at the preferred size grown to the minimum.
    if (areas.isEmpty())
        return QRect(QPoint(0, 0), preferred.expandedTo(minimum));
    // A rectangle that only fits across two screens together is not kept: the framed rectangle
    // must lie wholly inside a single area.
    if (remembered.isValid() && remembered.width() >= minimum.width() &&
        remembered.height() >= minimum.height()) {
        const QRect framed = WithFrame(remembered, frame);
        if (std::any_of(areas.begin(), areas.end(), [&](const QRect& area) { return area.contains(framed); }))
            return remembered;
    }
    const QRect& area = areas.first();
    // Client room on the primary screen: two borders off the width, and the title plus two borders
    // off the height.
    const QSize room(area.width() - 2 * frame.Border, area.height() - frame.Title - 2 * frame.Border);
    // A screen smaller than the window's minimum still gets the minimum: the layouts cannot go
    // below it, and the frame's top-left corner stays on the screen.
    const QSize size = preferred.boundedTo(room).expandedTo(minimum);
    // Example: area 1920x1080 at (0,0), size 1000x700, Border 4, Title 20 gives left
    // (1920-1000-8)/2 = 456 and top (1080-700-20-8)/2 = 176, so the client starts at (460,200). A
    // window larger than the area clamps to the area's corner.
    const int left = area.left() + std::max(0, (area.width() - size.width() - 2 * frame.Border) / 2);
    const int top =
        area.top() + std::max(0, (area.height() - size.height() - frame.Title - 2 * frame.Border) / 2);
    // The result is the client rectangle, so it is shifted inside the frame.
    return QRect(QPoint(left + frame.Border, top + frame.Title + frame.Border), size);
}

void RestoreWindowPlace(QWidget& window, const QSettings& settings, QSize preferred) {
    QRect remembered;
    // The stored rectangle counts only when all four keys convert to integers; a missing key
    // leaves ok false.
    bool complete = true;
    int values[4] = {};
    const char* keys[4] = {LeftKey, TopKey, WidthKey, HeightKey};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = settings.value(keys[i]).toInt(&ok);
        complete &= ok;
    }
    if (complete)
        remembered = QRect(values[0], values[1], values[2], values[3]);
    // The primary screen goes first because FirstWindowRect centres a new window on the first
    // area.
    QList<QRect> areas;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        areas.append(primary->availableGeometry());
    // The other screens are appended, skipping the primary so it is not listed twice.
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            areas.append(screen->availableGeometry());
    const QRect rect =
        FirstWindowRect(remembered, areas, preferred, window.minimumSizeHint(), EstimatedFrame(window));
    window.setGeometry(rect);
    // The window is maximized only when the remembered rectangle was kept, so it opens maximized
    // on the screen it was on.
    if (complete && rect == remembered && settings.value(MaximizedKey).toBool())
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void SaveWindowPlace(const QWidget& window, QSettings& settings) {
    const QRect normal =
        window.isMaximized() || window.isFullScreen() ? window.normalGeometry() : window.geometry();
    // An invalid rectangle writes nothing, so the place stored earlier stays.
    if (!normal.isValid())
        return;
    settings.setValue(LeftKey, normal.left());
    settings.setValue(TopKey, normal.top());
    settings.setValue(WidthKey, normal.width());
    settings.setValue(HeightKey, normal.height());
    // A full-screen window is stored with its normal rectangle and is maximized only if Qt reports
    // it as maximized as well.
    settings.setValue(MaximizedKey, window.isMaximized());
}
