// What the window shows as the detector comes, goes and changes its state.
#include "CmdHeader.h"
#include "MessageBoxes.h"
#include "SimulatorMenu.h"
#include "Station.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// What the window shows that depends on the detector: the indicator image index, whether the
// device page tab is shown, and whether sync and screenshot can be used.
struct TShown {
    int Indicator;
    bool DeviceTab;
    bool Sync;
    bool ScreenShot;
};

// Sync counts as enabled only when both the toolbar button and the menu item are enabled, so
// either one left disabled reads as false.
TShown Shown(TMainForm& f) {
    return {f.ConnectImageIndex(), f.TabShown(f.ProgramsSheet),
            f.SyncToolBut->isEnabled() && f.SynkMenuItem->isEnabled(), f.TakeScreenShotBut->isEnabled()};
}

// Compares field by field so that a failure names the field that differs.
void ExpectShown(TMainForm& f, TShown want) {
    TShown got = Shown(f);
    EXPECT_EQ(got.Indicator, want.Indicator);
    EXPECT_EQ(got.DeviceTab, want.DeviceTab);
    EXPECT_EQ(got.Sync, want.Sync);
    EXPECT_EQ(got.ScreenShot, want.ScreenShot);
}

// No device gives indicator 0 and everything off. Not ready gives indicator 1 with only the
// screenshot enabled. Ready turns everything on.
const TShown NoDevice{0, false, false, false};
const TShown NotReady{1, false, false, true};
const TShown Ready{1, true, true, true};

} // namespace

// Starts a station with the default simulated detector attached. The serial 42 is shown
// zero-padded to five digits on both pages. The date is shown whole on the device page but split
// into unpadded day, month and year on the production page.
TEST(ConnectionState, DetectorAttachedAtStartShowsTheFilledDevicePage) {
    TStation s;
    s.Start();
    TMainForm& f = s.Form();
    ExpectShown(f, Ready);
    EXPECT_EQ(f.ProgramPages->currentWidget(), f.ProgramsSheet);
    EXPECT_EQ(f.ProgramsSheet->DeviceSNLabel->text(), "00042");
    EXPECT_EQ(f.ProgramsSheet->ManufDateLabel->text(), "09.06.2008");
    EXPECT_EQ(f.ProgramsSheet->LoaderVersionLabel->text(), "1.13");
    EXPECT_EQ(f.ProgramsSheet->FPGAVersionLabel->text(), "1.02");
    EXPECT_EQ(f.DeveloperSheet->DeviceSNEdit->text(), "00042");
    EXPECT_EQ(f.DeveloperSheet->DayEdit->text(), "9");
    EXPECT_EQ(f.DeveloperSheet->MonthEdit->text(), "6");
    EXPECT_EQ(f.DeveloperSheet->YearEdit->text(), "2008");
    EXPECT_EQ(f.DeveloperSheet->HWVersionEdit->text(), "100");
}

// Each case builds a fresh station and sets the simulator between Create and Show, so the first
// attach already sees these settings. The "unplugged" case keeps Ready true to show that readiness
// without presence still shows nothing.
TEST(ConnectionState, StatesFollowTheTableAtStart) {
    struct TCase {
        const char* Name;
        bool Plugged;
        bool Ready;
        TShown Want;
    } cases[] = {
        {"unplugged", false, true, NoDevice},
        {"not ready", true, false, NotReady},
        {"ready", true, true, Ready},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TStation s;
        s.Create();
        s.Device().Settings.Plugged = c.Plugged;
        s.Device().Settings.Ready = c.Ready;
        s.Show();
        ExpectShown(s.Form(), c.Want);
    }
}

// Factory mode makes the production page exist, so its hiding can be checked. The impedance page
// is made current first, so the later check proves that a replug switches back to the device page.
TEST(ConnectionState, UnplugHidesTheTabsAndReplugRefillsAndActivatesTheDevicePage) {
    TStation s;
    s.SetIni("Misc/factory", "qrsxt");
    s.Start();
    TMainForm& f = s.Form();
    f.ProgramPages->setCurrentWidget(f.ImpedanceSheet);

    s.Device().Unplug();
    // Lets the queued device notice be handled before the window is checked.
    TStation::Settle();
    ExpectShown(f, NoDevice);
    EXPECT_FALSE(f.TabShown(f.DeveloperSheet));

    // Another detector goes in: the page must show its identity, not the last one's.
    s.Device().Memory[0][0x0A] = 7;
    // The serial's low byte at 0x0A now holds 7, so the refilled page must read 00007 rather than
    // the 00042 kept from before the unplug.
    s.Device().Plug();
    TStation::Settle();
    ExpectShown(f, Ready);
    EXPECT_TRUE(f.TabShown(f.DeveloperSheet));
    EXPECT_EQ(f.ProgramPages->currentWidget(), f.ProgramsSheet);
    EXPECT_EQ(f.ProgramsSheet->DeviceSNLabel->text(), "00007");
}

// Readiness changes while the detector stays present. Only an unplug followed by a plug makes the
// window read the state again.
TEST(ConnectionState, DetectorThatBecomesReadyLaterWaitsForReplug) {
    TStation s;
    s.Create();
    s.Device().Settings.Ready = false;
    s.Show();
    ExpectShown(s.Form(), NotReady);

    s.Device().Settings.Ready = true;
    // A notice without a change of presence changes nothing.
    s.Ws->Watcher.Notify();
    TStation::Settle();
    ExpectShown(s.Form(), NotReady);

    s.Device().Unplug();
    TStation::Settle();
    ExpectShown(s.Form(), NoDevice);
    s.Device().Plug();
    TStation::Settle();
    ExpectShown(s.Form(), Ready);
    EXPECT_EQ(s.Form().ProgramsSheet->DeviceSNLabel->text(), "00042");
}

// The log is cleared before the plug, so only this attach is counted. Two extra notices on top of
// the plug must still give exactly one state read and one info read.
TEST(ConnectionState, NoticeStormsReadTheDetectorOnce) {
    TStation s;
    s.Start();
    s.Device().Unplug();
    TStation::Settle();
    s.Device().CommandLog.clear();
    s.Device().Plug();
    s.Ws->Watcher.Notify();
    s.Ws->Watcher.Notify();
    TStation::Settle();
    size_t states = 0, infos = 0;
    for (const TCmdHeader& h : s.Device().CommandLog) {
        states += h.Cmd == CmdGetState;
        infos += h.Cmd == CmdGetDeviceInfo;
    }
    EXPECT_EQ(states, 1u);
    EXPECT_EQ(infos, 1u);
    ExpectShown(s.Form(), Ready);
}

// Factory mode needs the value exactly "qrsxt": empty, upper case and a trailing space are all
// refused. The panel follows Misc/Panel on its own, so "1" shows it even without the page, and
// absent keys hide both.
TEST(ConnectionState, ProductionPageOnlyInFactoryModeAndPanelOnlyWhenAsked) {
    struct TCase {
        const char* Factory; // nullptr: key absent
        const char* Panel;
        bool Page;
        bool DeveloperPanel;
    } cases[] = {
        {nullptr, nullptr, false, false}, {"", "1", false, true},     {"QRSXT", "1", false, true},
        {"qrsxt", "0", true, false},      {"qrsxt", "1", true, true}, {"qrsxt ", "1", false, true},
    };
    for (const TCase& c : cases) {
        // Absent keys are labelled "(absent)" and "-" so every case has its own trace.
        SCOPED_TRACE(std::string(c.Factory ? c.Factory : "(absent)") + " panel " + (c.Panel ? c.Panel : "-"));
        TStation s;
        if (c.Factory)
            s.SetIni("Misc/factory", c.Factory);
        if (c.Panel)
            s.SetIni("Misc/Panel", c.Panel);
        s.Start();
        EXPECT_EQ(s.Form().TabShown(s.Form().DeveloperSheet), c.Page);
        EXPECT_EQ(s.Form().Ctx.FactoryMode, c.Page);
        EXPECT_EQ(s.Form().DeveloperSheet->DeveloperPanelShown(), c.DeveloperPanel);
    }
}

// Versions above 999 are shown as 0 and also stored as 0: 1000 and 0xFFFFFFFF become 0, 999 stays,
// and 0 is 0 either way.
TEST(ConnectionState, HardwareVersionAboveNineHundredNinetyNineShowsZero) {
    struct TCase {
        uint32_t VersionB;
        const char* Shown;
    } cases[] = {{999, "999"}, {1000, "0"}, {0xFFFFFFFF, "0"}, {0, "0"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.VersionB);
        TStation s;
        s.Create();
        // Stores the value little-endian at 0x32. For example, 1000 = 0x3E8 is written as the
        // bytes E8 03 00 00.
        for (int i = 0; i < 4; ++i)
            s.Device().Memory[0][size_t(0x32 + i)] = uint8_t(c.VersionB >> (8 * i));
        s.Show();
        EXPECT_EQ(s.Form().DeveloperSheet->HWVersionEdit->text(), c.Shown);
        // The clamp holds in the detector's own device info, not only in the edit.
        EXPECT_EQ(s.Form().Detector().DevInfo.VersionB, c.VersionB > 999 ? 0u : c.VersionB);
    }
}

// A detector with no system program: the loader version is still read, the device page leaves the
// serial empty, and the production edit shows 08001. The program list is empty, and the flash size
// of memory 1 still comes from the simulator.
TEST(ConnectionState, DetectorWithoutSystemProgramKeepsIdentityAndListEmpty) {
    TStation s("factory-fresh");
    s.Start();
    TMainForm& f = s.Form();
    ExpectShown(f, Ready);
    EXPECT_EQ(f.ProgramsSheet->LoaderVersionLabel->text(), "1.13");
    EXPECT_EQ(f.ProgramsSheet->DeviceSNLabel->text(), "");
    EXPECT_EQ(f.DeveloperSheet->DeviceSNEdit->text(), "08001");
    EXPECT_EQ(f.ProgramsSheet->ProgramListView->rowCount(), 0);
    EXPECT_EQ(f.Detector().DevInfo.FlashSize[1], s.Device().Settings.FlashSize[1]);
}

// One program is installed, then the simulator menu swaps in a fresh detector. Everything derived
// from the first detector must be cleared from the device page, while the production edits keep
// their values.
TEST(ConnectionState, DetectorWithoutSystemProgramDoesNotInheritThePreviousOnesPrograms) {
    TStation s;
    s.Create();
    InstallPrograms(s.Device(), {{"Alpha", "Alpha", 32, 100, 1024}});
    s.Show();
    TMainForm& f = s.Form();
    ASSERT_EQ(f.ProgramsSheet->ProgramListView->rowCount(), 1);
    // A failed preset switch stops the test before the checks, which would be meaningless.
    ASSERT_TRUE(s.Ws->SimulatorMenu->ResetToPreset("factory-fresh"));
    TStation::Settle();
    ExpectShown(f, Ready);
    EXPECT_EQ(f.ProgramsSheet->ProgramListView->rowCount(), 0);
    EXPECT_EQ(f.Detector().Programs.Count(), 0);
    EXPECT_FALSE(f.ProgramsSheet->RemoveProgToolBut->isEnabled());
    EXPECT_EQ(f.ProgramsSheet->DeviceSNLabel->text(), "");
    EXPECT_EQ(f.ProgramsSheet->ManufDateLabel->text(), "");
    EXPECT_EQ(f.ProgramsSheet->ProgOccupSpaceGauge->value(), 0);
    EXPECT_EQ(f.DeveloperSheet->DeviceSNEdit->text(), "00042")
        << "the production fields keep what is to be written";
}

TEST(ConnectionState, DetectorThatCannotBeOpenedIsExplained) {
    TStation s;
    s.Create();
    // What libusb gives for a device node the user may not open.
    static TUsbApi refusing;
    // Copies the current API table and replaces only Open, so every other call behaves as before.
    refusing = *s.Ws->Detector.Usb.GetApi();
    refusing.Open = [](struct usb_device*) -> usb_dev_handle* { return nullptr; };
    s.Ws->Detector.Usb.SetApi(&refusing);
    TMessageBoxes boxes;
    s.Show();
    // Exactly one box explains the refusal.
    ASSERT_EQ(boxes.Texts.size(), 1);
    // The cause and the fix a user can follow: the rule, the seat, the command that reloads it.
    for (const char* part : {"1333:0001", "70-kesta.rules", "plugdev", "sudo udevadm control --reload-rules"})
        EXPECT_TRUE(boxes.Texts[0].contains(part)) << part << " in " << boxes.Texts[0].toStdString();
    // The indicator shows a device, yet nothing is enabled, not even the screenshot. This differs
    // from NotReady, and no command ever reaches the detector.
    ExpectShown(s.Form(), {1, false, false, false});
    EXPECT_TRUE(s.Device().CommandLog.empty());
}

// The menu's unplug, plug and preset reset go through the same notice path as a real plug.
// SetNotReady comes before Plug so that the attach sees the detector as not ready.
TEST(ConnectionState, SimulatorMenuPlugsThroughTheDeviceNotice) {
    TStation s;
    s.Start();
    s.Ws->SimulatorMenu->Unplug();
    TStation::Settle();
    ExpectShown(s.Form(), NoDevice);
    s.Ws->SimulatorMenu->SetNotReady(true);
    s.Ws->SimulatorMenu->Plug();
    TStation::Settle();
    ExpectShown(s.Form(), NotReady);
    s.Ws->SimulatorMenu->SetNotReady(false);
    ASSERT_TRUE(s.Ws->SimulatorMenu->ResetToPreset("factory-fresh"));
    TStation::Settle();
    ExpectShown(s.Form(), Ready);
}
