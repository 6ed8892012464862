// Detectors the window cannot fully read: nothing of an earlier detector stays, and nothing is
// written to one whose program list is unknown.
#include "CmdHeader.h"
#include "Detector.h"
#include "MessageBoxes.h"
#include "Station.h"

#include <QFileDialog>
#include <QLabel>
#include <QTableWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Counts the write-memory commands in the device's log since it was last cleared.
size_t Writes(TSimDevice& device) {
    size_t n = 0;
    for (const TCmdHeader& h : device.CommandLog)
        n += h.Cmd == CmdWriteMem;
    return n;
}

} // namespace

TEST(AttachFailure, AFailedIdentityReadLeavesNothingOfTheEarlierDetector) {
    TStation s;
    s.SetIni("Misc/factory", "qrsxt");
    s.Create();
    InstallPrograms(s.Device(), {{"Alpha", "Alpha", 32, 100, 1024}, {"Beta", "Beta", 33, 100, 1024}});
    s.Show();
    TMainForm& f = s.Form();
    // The earlier detector's two programs must be listed first, or the emptying checked below
    // would prove nothing.
    ASSERT_EQ(f.ProgramsSheet->ProgramListView->rowCount(), 2);

    // Another detector takes its place before the window looks; it answers its state, then its
    // information record times out (command out, state answer in, command out, record in).
    s.Device().Unplug();
    // The fault's position counts from the current transfer count. It therefore lands on the
    // fourth transfer after this line, whatever traffic came before.
    s.Device().Faults.push_back({TSimFaultKind::Timeout, s.Device().TransferCount() + 4});
    // The message boxes are caught from before Plug, so the box raised during the failed attach is
    // counted.
    TMessageBoxes boxes;
    s.Device().Plug();
    TStation::Settle();

    ASSERT_EQ(f.Detector().State(), TAttachState::Failed);
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].contains("Не удалось прочитать информацию")) << boxes.Texts[0].toStdString();
    TDevicePage& page = *f.ProgramsSheet;
    // Every label, the flash size and the program list must be emptied, not left showing the
    // detector that was unplugged.
    EXPECT_EQ(page.ProgramListView->rowCount(), 0);
    for (QLabel* l : {page.DeviceSNLabel, page.ManufDateLabel, page.LoaderVersionLabel, page.FPGAVersionLabel,
                      page.ProgTotalLable, page.ProgCapacityLabel, page.ProgFreeSpaceLabel})
        EXPECT_EQ(l->text(), "") << l->objectName().toStdString();
    EXPECT_EQ(f.Detector().DevInfo.FlashSize[1], 0u);
    EXPECT_EQ(f.Detector().Programs.Count(), 0);
    for (QToolButton* b : {page.LoadProgToolBut, page.RemoveProgToolBut, f.DeveloperSheet->UpdateSNBut,
                           f.DeveloperSheet->UpdateManufDateBut, f.DeveloperSheet->UpdateHWBut})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();

    // Even pressed, nothing reaches the detector.
    s.Device().CommandLog.clear();
    // The handlers are called directly because the buttons are disabled. Even so, they must not
    // write.
    page.RemoveProgToolButClick();
    f.DeveloperSheet->UpdateSNButClick();
    TStation::Settle();
    EXPECT_EQ(Writes(s.Device()), 0u);

    // Plugged in again, it is read whole.
    s.Device().Unplug();
    // Settling between Unplug and Plug lets the detach be handled before the next attach begins.
    TStation::Settle();
    s.Device().Plug();
    TStation::Settle();
    // A failed attach does not stick: the next plug-in reaches Ready and reads the programs again.
    EXPECT_EQ(f.Detector().State(), TAttachState::Ready);
    EXPECT_EQ(page.ProgramListView->rowCount(), 2);
    EXPECT_EQ(page.DeviceSNLabel->text(), "00042");
}

TEST(AttachFailure, InstallIsRefusedWithoutAProgramListAndWritesNothing) {
    struct TCase {
        const char* Name;
        const char* Preset;
        bool CorruptChain;
        const char* Says;
    } cases[] = {
        {"no system program", "factory-fresh", false, "нет системной программы"},
        {"damaged record chain", "system", true, "Список программ прибора не прочитан"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TStation s(c.Preset);
        s.Create();
        if (c.CorruptChain) {
            InstallPrograms(s.Device(), {{"Alpha", "Alpha", 32, 100, 1024}});
            // The chain is damaged after the program is installed, so the detector holds data that
            // cannot be listed.
            s.Device().CorruptChain();
        }
        {
            // The boxes raised while attaching are caught in this scope, so only the box from the
            // button press is counted below.
            TMessageBoxes attachBoxes;
            s.Show();
        }
        TMainForm& f = s.Form();
        ASSERT_TRUE(f.TabShown(f.ProgramsSheet));
        ASSERT_TRUE(f.ProgramsSheet->LoadProgToolBut->isEnabled()) << "pressed, it says why";
        int dialogs = 0;
        // The file dialog must never open: the refusal comes before any file is asked for.
        f.Ctx.RunFileDialog = [&](QFileDialog&) { return ++dialogs, false; };
        s.Device().CommandLog.clear();
        // A copy of memory bank 1 is taken so that any change made by the press can be found by
        // comparison.
        TSimBytes before = s.Device().Memory[1];
        TMessageBoxes boxes;
        f.ProgramsSheet->LoadProgToolBut->click();
        ASSERT_EQ(boxes.Texts.size(), 1);
        EXPECT_TRUE(boxes.Texts[0].contains(c.Says)) << boxes.Texts[0].toStdString();
        EXPECT_EQ(dialogs, 0);
        // The empty command log shows that not even reads were sent.
        EXPECT_TRUE(s.Device().CommandLog.empty());
        EXPECT_EQ(s.Device().Memory[1], before);
    }
}
