// The main window on small and several screens: it opens inside the screen with no control cut
// off, and a remembered place comes back only where a present screen shows it.
#include "Station.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Available geometry is the screen's area usable by windows, which the main window must fit
// inside.
QRect Primary() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// For example, QRect(40, 60, 800, 560) becomes "40,60 800x560", which keeps failure messages short
// and comparisons readable.
std::string Text(const QRect& r) {
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// Controls a user reads or clicks that are shown but lie, wholly or in part, outside the screen
// or outside the widget that holds them.
std::vector<std::string> CutControls(QWidget& window) {
    // Only buttons, labels, line edits, combo boxes and spin boxes count as controls.
    std::vector<std::string> cut;
    const QRect screen = Primary();
    for (QWidget* w : window.findChildren<QWidget*>()) {
        bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w) ||
                       qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                       qobject_cast<QAbstractSpinBox*>(w);
        // Hidden widgets and Qt's own internal children, whose names start with "qt_", are
        // skipped.
        if (!control || !w->isVisible() || w->objectName().startsWith("qt_"))
            continue;
        // The rectangle is in global coordinates, so it can be compared with the screen.
        const QRect global(w->mapToGlobal(QPoint(0, 0)), w->size());
        const QWidget* holder = w->parentWidget();
        // A control is cut when it leaves the primary screen, or when its geometry (in parent
        // coordinates) is not inside its parent's rectangle, even if it is on screen.
        if (!screen.contains(global) || (holder && !holder->rect().contains(w->geometry())))
            cut.push_back(
                (w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName())
                    .toStdString() +
                " at " + Text(global));
    }
    return cut;
}

} // namespace

// Each language (1 and 2) is checked on the programs, developer and eddy-current pages, since
// texts of different lengths and different pages can push controls off the 1024×768 screen.
TEST(WindowPlace, OpensInsideTheSmallScreenWithNoControlCut) {
    ASSERT_EQ(Primary(), QRect(0, 0, 1024, 768));
    for (int language : {1, 2}) {
        TStation s("demo");
        s.SetIni("Misc/Language", language);
        s.SetIni("Misc/factory", "qrsxt");
        s.SetIni("Misc/Panel", "1");
        s.Start();
        TMainForm& form = s.Form();
        for (QWidget* page :
             {static_cast<QWidget*>(form.ProgramsSheet), static_cast<QWidget*>(form.DeveloperSheet),
              static_cast<QWidget*>(form.EddyCurrentSheet)}) {
            form.ProgramPages->setCurrentWidget(page);
            TStation::Settle();
            SCOPED_TRACE("language " + std::to_string(language) + ", page " +
                         page->objectName().toStdString());
            EXPECT_TRUE(Primary().contains(form.frameGeometry())) << Text(form.frameGeometry());
            std::vector<std::string> cut = CutControls(form);
            EXPECT_TRUE(cut.empty()) << cut.size() << " cut, first " << (cut.empty() ? "" : cut.front());
        }
    }
}

TEST(WindowPlace, ARememberedPlaceComesBackOnlyWhereAScreenShowsIt) {
    struct TCase {
        const char* Why;
        QRect Remembered; // invalid: nothing remembered
        bool Kept;
    } cases[] = {
        {"nothing remembered", QRect(), false},
        {"on the primary screen", QRect(40, 60, 800, 560), true},
        {"on the second screen", QRect(1300, 200, 900, 600), true},
        {"where a screen no longer is", QRect(2600, 100, 900, 600), false},
        {"across both screens", QRect(700, 100, 900, 600), false},
        {"larger than the screen it is on", QRect(10, 40, 1120, 660), false},
        {"above the top of the screens", QRect(40, -300, 800, 560), false},
        {"smaller than the window can be", QRect(40, 60, 60, 40), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Why);
        TStation s;
        // An invalid rectangle writes no Window keys, so the station starts with nothing
        // remembered.
        if (c.Remembered.isValid()) {
            s.SetIni("Window/Left", c.Remembered.left());
            s.SetIni("Window/Top", c.Remembered.top());
            s.SetIni("Window/Width", c.Remembered.width());
            s.SetIni("Window/Height", c.Remembered.height());
        }
        s.Start();
        const QRect frame = s.Form().frameGeometry();
        if (c.Kept) {
            // The remembered values are compared with geometry(), the client area, not with the
            // frame.
            EXPECT_EQ(Text(s.Form().geometry()), Text(c.Remembered));
        } else {
            // The size the pages were made for, bounded by the primary screen (a frame's room
            // less), in its middle.
            EXPECT_TRUE(Primary().contains(frame)) << Text(frame);
            // The frame must be centred on the primary screen to within one pixel, which allows
            // for an odd difference in widths.
            EXPECT_LE(std::abs(frame.center().x() - Primary().center().x()), 1) << Text(frame);
            // The frame must be at least the primary width less 16, which leaves room only for the
            // frame's edges.
            EXPECT_GE(frame.width(), Primary().width() - 16) << Text(frame);
            EXPECT_EQ(s.Form().height(), 660);
        }
    }
}

// The same station is stopped and started again, so the second start reads the settings file the
// first stop wrote.
TEST(WindowPlace, PlaceAndMaximizedStateSurviveARestart) {
    TStation s;
    s.Start();
    s.Form().setGeometry(1100, 150, 960, 640);
    TStation::Settle();
    s.Stop();
    EXPECT_EQ(s.Ini("Window/Left").toInt(), 1100);
    EXPECT_EQ(s.Ini("Window/Width").toInt(), 960);
    EXPECT_FALSE(s.Ini("Window/Maximized").toBool());
    s.Start();
    EXPECT_EQ(Text(s.Form().geometry()), Text(QRect(1100, 150, 960, 640)));

    // Maximized, the normal place is what is kept, and it comes back maximized.
    s.Form().showMaximized();
    TStation::Settle();
    s.Stop();
    // While maximized, the saved left edge is still 1100 from the normal place, and the maximized
    // flag is saved alongside it.
    EXPECT_EQ(s.Ini("Window/Left").toInt(), 1100);
    EXPECT_TRUE(s.Ini("Window/Maximized").toBool());
    s.Start();
    EXPECT_TRUE(s.Form().isMaximized());
    // Returning to normal must restore the place saved before maximizing.
    s.Form().showNormal();
    TStation::Settle();
    EXPECT_EQ(Text(s.Form().geometry()), Text(QRect(1100, 150, 960, 640)));
}
