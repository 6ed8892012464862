// Device notices that arrive while an install or a system write runs: the operation keeps what it
// holds, the notice is handled when it ends, and the window then shows what the detector really holds.
#include "AcceptUpdate.h"
#include "Defragmentation.h"
#include "Detector.h"
#include "LittleEndian.h"
#include "MessageBoxes.h"
#include "ProgramList.h"
#include "RamFlash.h"
#include "SimFiles.h"
#include "SimStore.h"
#include "Station.h"
#include "Texts.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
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

namespace {

// A write keeps its journal beside the programs until it has ended.
bool JournalLeft(TStation& s) {
    return !QDir(s.ProgramDir).entryList({"operation-*.journal"}, QDir::Files).isEmpty();
}

} // namespace

// The detector pulled out in the middle of each of the production page's writes and of the system
// update: the failure is reported, the window forgets the detector once the write has ended, and
// once it is back the same button does the whole write.
TEST(DeviceNotice, AnUnplugInTheMiddleOfASystemWriteIsHandledAfterItAndTheWriteCanBeRunAgain) {
    constexpr size_t SystemVersionAt = 256 + 8 + 8 + 4; // item 0 comes first in the system record
    const QByteArray image = [] {
        QByteArray bytes(1500, '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 13 + 1);
        return bytes;
    }();
    struct TCase {
        const char* Name;
        std::function<void(TStation&)> Prepare;
        std::function<void(TMainForm&)> Click;
        std::function<bool(TSimDevice&)> Written; // what the whole write leaves in the detector
    } cases[] = {
        {"system update",
         [](TStation& s) {
             s.Form().Ctx.RunFileDialog = [offered = false](QFileDialog& dialog) mutable {
                 if (std::exchange(offered, true))
                     return false;
                 dialog.selectFile(Data + "/system.spg");
                 return true;
             };
         },
         [](TMainForm& f) { f.ProgramsSheet->UpdateFileManagerBut->click(); },
         [](TSimDevice& d) { return GetU16(d.Memory[0].data() + SystemVersionAt) == 114; }},
        {"factory system write",
         [](TStation& s) {
             TProductionPage& p = *s.Form().DeveloperSheet;
             p.PackageFileEdit->setText(Data + "/system.spg");
             p.DeviceSNEdit->setText("777");
             p.DayEdit->setText("3");
             p.MonthEdit->setText("4");
             p.YearEdit->setText("2021");
             p.HWVersionEdit->setText("205");
         },
         [](TMainForm& f) { f.DeveloperSheet->CreateSystemBut->click(); },
         [](TSimDevice& d) {
             return GetU32(d.Memory[0].data() + 0x0A) == 777 &&
                    GetU16(d.Memory[0].data() + SystemVersionAt) == 114;
         }},
        {"FPGA write",
         [](TStation& s) {
             TProductionPage& p = *s.Form().DeveloperSheet;
             p.SetDeveloperPanelShown(true);
             WriteBytes(s.Root.filePath("cyclone.rbf"), QByteArray(40000, 'x'));
             p.FPGAFileEdit->setText(s.Root.filePath("cyclone.rbf"));
             p.FPGAVersionEdit->setText("101");
         },
         [](TMainForm& f) { f.DeveloperSheet->SinkFPGAFileBut->click(); },
         [](TSimDevice& d) { return FpgaVersions(d) == std::vector<uint16_t>{101}; }},
        {"program image write",
         [&](TStation& s) {
             TProductionPage& p = *s.Form().DeveloperSheet;
             p.SetDeveloperPanelShown(true);
             WriteBytes(s.Root.filePath("boot.ldr"), image);
             p.SinkFileEdit->setText(s.Root.filePath("boot.ldr"));
             p.ProgIDEdit->setText("0");
         },
         [](TMainForm& f) { f.DeveloperSheet->SinkLoaderBut->click(); },
         [&](TSimDevice& d) {
             return QByteArray(reinterpret_cast<const char*>(d.Memory[0].data()) + 0x10000, image.size()) ==
                    image;
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // How many transfers the whole write takes, from a run of its own.
        uint64_t span = 0;
        {
            TStation s("demo");
            s.SetIni("Misc/factory", "qrsxt");
            s.SetIni("Misc/Language", 2);
            s.Start();
            c.Prepare(s);
            TAcceptUpdate update;
            TMessageBoxes boxes;
            const uint64_t before = s.Device().TransferCount();
            c.Click(s.Form());
            TStation::Settle();
            ASSERT_TRUE(c.Written(s.Device())) << boxes.Texts.join(" | ").toStdString();
            ASSERT_FALSE(JournalLeft(s));
            span = s.Device().TransferCount() - before;
        }
        TStation s("demo");
        s.SetIni("Misc/factory", "qrsxt");
        s.SetIni("Misc/Language", 2);
        s.Start();
        TMainForm& f = s.Form();
        c.Prepare(s);
        // Pulled out halfway through: the notice arrives while the write still runs.
        s.Device().Faults = {{TSimFaultKind::Unplug, s.Device().TransferCount() + span / 2}};
        {
            TAcceptUpdate update;
            TMessageBoxes boxes;
            c.Click(f);
            TStation::Settle();
            EXPECT_FALSE(boxes.Texts.isEmpty()) << "the cut write was not reported";
            EXPECT_TRUE(!c.Written(s.Device()) || JournalLeft(s)) << "a cut write looks whole";
        }
        EXPECT_FALSE(f.Detector().Busy());
        EXPECT_FALSE(f.Detector().Present());
        EXPECT_FALSE(f.TabShown(f.ProgramsSheet));

        // Back on the bus the detector is said to carry the cut write; the same button with the
        // same answers then makes it whole.
        {
            TMessageBoxes attach;
            s.Device().Plug();
            TStation::Settle();
            EXPECT_TRUE(attach.Texts.join(" | ").contains("did not finish"))
                << attach.Texts.join(" | ").toStdString();
        }
        ASSERT_TRUE(f.Detector().Present());
        c.Prepare(s);
        TAcceptUpdate update;
        TMessageBoxes boxes;
        c.Click(f);
        TStation::Settle();
        EXPECT_TRUE(c.Written(s.Device())) << boxes.Texts.join(" | ").toStdString();
        EXPECT_FALSE(JournalLeft(s));
        EXPECT_TRUE(f.Detector().Present());
        EXPECT_FALSE(f.Detector().Busy());
    }
}
