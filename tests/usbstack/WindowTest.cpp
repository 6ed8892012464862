// The workstation window, offscreen, on the real libusb inside the testbed: its connection
// indicator follows the detector being plugged in and pulled out.
#include "StackTestCase.h"

#include "AppPaths.h"
#include "DevicePage.h"
#include "MainForm.h"
#include "ProductionPage.h"
#include "ResultPages.h"
#include "SimDevice.h"
#include "SimStore.h"
#include "Workstation.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Lets the event loop run until the condition holds; false if it never does within the bound.
bool RunUntil(const std::function<bool()>& done) {
    QDeadlineTimer bound(20000);
    while (!done()) {
        if (bound.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// What the indicator shows: green or red, read from the icon the button displays.
QString IndicatorColour(const TMainForm& form) {
    const QToolButton* button = form.ConnectToolBut;
    QIcon::Mode mode = button->isEnabled() ? QIcon::Normal : QIcon::Disabled;
    QImage image = button->icon().pixmap(QSize(32, 32), mode).toImage();
    QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
    if (c.green() > c.red() * 3 / 2)
        return "green";
    if (c.red() > c.green() * 3 / 2)
        return "red";
    return c.name();
}

class WindowTest : public TStackTestCase {};

TEST_F(WindowTest, IndicatorTurnsGreenWhenTheDetectorIsPluggedAndRedWhenPulledOut) {
    StartTestbed(false);
    ASSERT_FALSE(HasFatalFailure());
    TUsbTestbed& bed = *Bed;

    QTemporaryDir root;
    TWorkstationOptions options;
    QString program = root.filePath("program");
    QDir().mkpath(program);
    options.Paths = LocateAppFiles(QDir(program).filePath("kesta-awp"), root.filePath("user-config"),
                                   root.filePath("user-data"));
    TWorkstation station(options);
    QString error;
    ASSERT_TRUE(station.Open(error)) << error.toStdString();
    // The testbed's uevents reach the window through its udev monitor, not the bus poll.
    EXPECT_FALSE(station.Watcher.Polling());
    TMainForm& form = *station.MainForm;
    form.show();
    ASSERT_TRUE(RunUntil([&] { return form.isVisible(); }));
    EXPECT_EQ(IndicatorColour(form), "red");

    bed.Plug();
    ASSERT_TRUE(RunUntil([&] { return form.ConnectImageIndex() == 1; })) << "no reaction to the plug";
    EXPECT_EQ(IndicatorColour(form), "green");
    EXPECT_EQ(bed.Usbfs().Configuration, 1);
    EXPECT_TRUE(RunUntil([&] { return form.ProgramsSheet->DeviceSNLabel->text().contains("00042"); }))
        << form.ProgramsSheet->DeviceSNLabel->text().toStdString();

    bed.Unplug();
    ASSERT_TRUE(RunUntil([&] { return form.ConnectImageIndex() == 0; })) << "no reaction to the removal";
    EXPECT_EQ(IndicatorColour(form), "red");
    form.close();
}

} // namespace
