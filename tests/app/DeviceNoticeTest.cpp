// Device notices that arrive while an install runs: the install keeps what it holds, the notice is
// handled when it ends, and the window then shows what memory 1 really holds.
#include "Defragmentation.h"
#include "Detector.h"
#include "MessageBoxes.h"
#include "ProgramList.h"
#include "RamFlash.h"
#include "SimStore.h"
#include "Station.h"
#include "Texts.h"

#include <QFileDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

const QString Data = QStringLiteral(KESTA_TEST_DATA);

// The Russian names of the programs memory 1 holds, read without the window.
QStringList ProgramsInMemory(TSimDevice& device) {
    TRAMFlash memory;
    memory.Image = device.Memory[1];
    memory.Size = int32_t(memory.Image.size());
    memory.PageSize = uint16_t(device.Settings.PageSize[1]);
    TProgramList list;
    list.Load(memory);
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
        names << DeviceText(list.ProgramName(i, TLanguageId::Russian));
    return names;
}

QStringList ProgramsShown(TMainForm& f) {
    QStringList names;
    QTableWidget* view = f.ProgramsSheet->ProgramListView;
    for (int r = 0; r < view->rowCount(); ++r)
        names << view->item(r, 1)->text();
    return names;
}

} // namespace

TEST(DeviceNotice, ANoticeInTheMiddleOfAnInstallWaitsForItsEnd) {
    struct TCase {
        const char* Name;
        std::function<void(TStation&)> Notice;
        bool InstallSucceeds;
        bool PresentAfter;
    } cases[] = {
        {"unplug", [](TStation& s) { s.Device().Unplug(); }, false, false},
        {"replug of the same detector",
         [](TStation& s) {
             s.Device().Unplug();
             s.Device().Plug();
         },
         false, true},
        {"replug of another detector",
         [](TStation& s) {
             s.Device().Unplug();
             std::string error;
             ASSERT_TRUE(ApplySimPreset(s.Device(), "demo", error)) << error;
             s.Device().Settings.Plugged = false;
             s.Device().Plug();
         },
         false, true},
        {"an unrelated device", [](TStation& s) { s.Ws->Watcher.Notify(); }, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TStation s;
        s.SetIni("Misc/Language", 1);
        s.Start();
        TMainForm& f = s.Form();
        ASSERT_EQ(f.ProgramsSheet->ProgramListView->rowCount(), 0);

        // The notice comes from inside the message pump of the chunked write, as a plug does.
        int pumps = 0;
        bool noticed = false;
        s.Ws->Detector.Usb.MessagePump = [&] {
            if (++pumps == 4 && !noticed) {
                noticed = true;
                c.Notice(s);
            }
            QCoreApplication::processEvents();
        };
        bool offered = false;
        f.Ctx.RunFileDialog = [&](QFileDialog& dialog) {
            if (std::exchange(offered, true))
                return false;
            dialog.selectFile(Data + "/impedance-100.pkg");
            return true;
        };
        TMessageBoxes boxes;
        f.ProgramsSheet->LoadProgToolBut->click();
        TStation::Settle();

        ASSERT_TRUE(noticed) << "the write pumped messages " << pumps << " times";
        EXPECT_FALSE(f.Detector().Busy());
        bool reportedError = false;
        for (const QString& text : boxes.Texts)
            reportedError |= text.contains("Ошибка обмена с прибором");
        EXPECT_EQ(reportedError, !c.InstallSucceeds) << boxes.Texts.join(" | ").toStdString();
        EXPECT_EQ(f.Detector().Present(), c.PresentAfter);
        EXPECT_EQ(f.TabShown(f.ProgramsSheet), c.PresentAfter);
        if (!c.PresentAfter) {
            // Back on the bus, the detector is said to carry an interrupted install.
            s.Device().Plug();
            TStation::Settle();
            EXPECT_TRUE(boxes.Texts.join(" | ").contains("не была завершена"))
                << boxes.Texts.join(" | ").toStdString();
        }
        ASSERT_TRUE(f.TabShown(f.ProgramsSheet));
        EXPECT_EQ(ProgramsShown(f), ProgramsInMemory(s.Device()));
        if (c.InstallSucceeds) {
            EXPECT_EQ(ProgramsShown(f).size(), 1);
        }
    }
}

// The production page's defragmentation waits in its own dialog; a detector pulled out meanwhile
// ends the wait with an error, and the window forgets the detector only once the wait is over.
TEST(DeviceNotice, AnUnplugDuringTheProductionPagesDefragmentationIsHandledAfterIt) {
    TStation s("demo");
    s.SetIni("Misc/factory", "qrsxt");
    s.SetIni("Misc/Language", 1);
    s.Start();
    TMainForm& f = s.Form();
    ASSERT_TRUE(f.DeveloperSheet->DefragTestBut->isEnabled());
    s.Device().Settings.DefragStalls = true;

    bool busyAtNotice = false, presentAfterNotice = false;
    QTimer::singleShot(2 * TDefragWatch::PollIntervalMs, [&] {
        busyAtNotice = f.Detector().Busy();
        s.Device().Unplug();
        QCoreApplication::processEvents();
        presentAfterNotice = f.Detector().Present();
    });
    TMessageBoxes boxes;
    f.DeveloperSheet->DefragTestBut->click();
    TStation::Settle();

    EXPECT_TRUE(busyAtNotice);
    EXPECT_TRUE(presentAfterNotice) << "the detector was forgotten inside the wait";
    EXPECT_FALSE(f.Detector().Busy());
    EXPECT_FALSE(f.Detector().Present());
    EXPECT_FALSE(boxes.Texts.isEmpty()) << "the cut-off wait was not reported";
    EXPECT_FALSE(f.DeveloperSheet->DefragTestBut->isEnabled());

    s.Device().Plug();
    TStation::Settle();
    EXPECT_TRUE(f.Detector().Present());
    EXPECT_EQ(ProgramsShown(f), ProgramsInMemory(s.Device()));
}
