#pragma once
// Where the main window opens and what of it the settings keep: the last normal rectangle and
// whether it was maximized, restored only while it lies on one of the present screens; otherwise
// the preferred size, bounded by the primary screen's free area, centred there.
#include <QList>
#include <QRect>
#include <QSize>

class QSettings;
class QWidget;

// Room a window manager's frame takes around the client area before the window is shown and
// its real frame is known: left/right/bottom border and title bar.
struct TFrameAllowance {
    int Border = 0;
    int Title = 0;
};

// The client rectangle to open with. `remembered` is kept when it is valid and, with the frame
// around it, inside one of `areas` (the screens' available geometries; the first is the primary).
QRect FirstWindowRect(const QRect& remembered, const QList<QRect>& areas, QSize preferred, QSize minimum,
                      TFrameAllowance frame);

void RestoreWindowPlace(QWidget& window, const QSettings& settings, QSize preferred);
void SaveWindowPlace(const QWidget& window, QSettings& settings);
