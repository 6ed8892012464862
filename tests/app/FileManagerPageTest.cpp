// The file manager update from the device page and the factory's system write from the production
// page, driven through their buttons on a simulated detector with scripted dialogs.
#include "AcceptUpdate.h"
#include "CmdHeader.h"
#include "LittleEndian.h"
#include "MessageBoxes.h"
#include "Station.h"
#include "UpdateProgForm.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

const QString Data = QStringLiteral(KESTA_TEST_DATA);
// 256 + 8 + 8 + 4 = 276. A version of 1.14 is stored there as the 16-bit value 114.
constexpr size_t SystemVersionAt = 256 + 8 + 8 + 4; // item 0 comes first in the system record

// The fixture shares one station and records the title of every file dialog opened.
class FileManagerPage : public ::testing::Test {
protected:
    // Sets factory mode so the production page exists. Language 2 gives the English texts these
    // tests expect and 1 the Russian. The log is cleared after start so the counts see only the
    // test's own actions.
    void Start(int language) {
        S.SetIni("Misc/factory", "qrsxt");
        S.SetIni("Misc/Language", language);
        S.Start();
        S.Device().CommandLog.clear();
    }

    // The file dialog hands out these files one after another, then is cancelled.
    void OfferFiles(QStringList files) {
        // Mutable, so takeFirst consumes the captured copy one file per opening. The title is
        // recorded before the list is checked, so the final cancelled opening is counted too.
        S.Form().Ctx.RunFileDialog = [this, files](QFileDialog& dialog) mutable {
            Titles << dialog.windowTitle();
            if (files.isEmpty())
                return false;
            dialog.selectFile(files.takeFirst());
            return true;
        };
    }

    size_t Count(uint16_t cmd) {
        const auto& log = S.Device().CommandLog;
        return size_t(
            std::count_if(log.begin(), log.end(), [cmd](const TCmdHeader& h) { return h.Cmd == cmd; }));
    }
    // Reads a little-endian 32-bit value from memory 0, for example the serial at 0x0A.
    uint32_t Field(size_t offset) { return GetU32(S.Device().Memory[0].data() + offset); }

    TStation S;
    QStringList Titles;
};

// One package is offered, then the dialog is cancelled. Two titles therefore prove the dialog
// reopened after the write. The exchange is opened and closed around it, with one system-updated
// notice.
TEST_F(FileManagerPage, UpdateButtonWritesThePackageAndOffersTheDialogAgain) {
    Start(2);
    TMainForm& f = S.Form();
    ASSERT_TRUE(f.ProgramsSheet->UpdateFileManagerBut->isEnabled());
    TAcceptUpdate answer;
    TMessageBoxes boxes;
    OfferFiles({Data + "/system.spg"});
    f.ProgramsSheet->UpdateFileManagerBut->click();

    EXPECT_EQ(Titles, (QStringList{"Select File Manager package", "Select File Manager package"}))
        << "after a written package the dialog opens again";
    ASSERT_EQ(answer.Texts.size(), 1);
    EXPECT_EQ(answer.Texts[0], "\"File manager v1.13\" will be updated to version 1.14, proceed?");
    EXPECT_EQ(GetU16(S.Device().Memory[0].data() + SystemVersionAt), 114);
    EXPECT_EQ(Field(4), 304u);
    EXPECT_EQ(f.Ctx.LastSysPackagePath, Data + "/system.spg");
    EXPECT_EQ(S.Device().CommandLog.front().Cmd, CmdBeginExchange);
    EXPECT_EQ(S.Device().CommandLog.back().Cmd, CmdEndExchange);
    EXPECT_EQ(Count(CmdSystemUpdated), 1u);
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join("; ").toStdString();
    EXPECT_TRUE(S.Device().Violations.empty());
}

// A missing file is reported, the dialog reopens, and no memory write is sent.
TEST_F(FileManagerPage, UpdateButtonTellsOfAMissingFileAndAsksAgain) {
    Start(2);
    TMainForm& f = S.Form();
    const TSimBytes before0 = S.Device().Memory[0];
    TMessageBoxes boxes;
    OfferFiles({Data + "/no-such.spg"});
    f.ProgramsSheet->UpdateFileManagerBut->click();
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(boxes.Texts[0], "File: " + Data + "/no-such.spg\n not found!");
    EXPECT_EQ(Titles.size(), 2) << "the dialog opens again";
    EXPECT_EQ(Count(CmdWriteMem), 0u);
    EXPECT_TRUE(S.Device().Memory[0] == before0);
    EXPECT_EQ(S.Device().CommandLog.back().Cmd, CmdEndExchange);
}

// The serial becomes 777 while the page sizes at 0x16–0x1E and the loader address and flash sizes
// at 0x22–0x2E are copied unchanged. The test expects no end-of-exchange command here. The window
// then re-reads the detector, so both pages show 00777.
TEST_F(FileManagerPage, CreateSystemButtonWritesAFreshSystem) {
    Start(2);
    TMainForm& f = S.Form();
    TProductionPage& p = *f.DeveloperSheet;
    ASSERT_TRUE(p.CreateSystemBut->isEnabled());
    const TSimBytes before0 = S.Device().Memory[0];
    p.PackageFileEdit->setText(Data + "/system.spg");
    p.DeviceSNEdit->setText("777");
    p.DayEdit->setText("3");
    p.MonthEdit->setText("4");
    p.YearEdit->setText("2021");
    p.HWVersionEdit->setText("205");
    TMessageBoxes boxes;
    p.CreateSystemBut->click();
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join("; ").toStdString();

    EXPECT_EQ(Field(0x0A), 777u);
    EXPECT_EQ(Field(4), 304u);
    EXPECT_TRUE(
        std::equal(before0.begin() + 0x16, before0.begin() + 0x1E, S.Device().Memory[0].begin() + 0x16))
        << "page sizes are kept";
    EXPECT_TRUE(
        std::equal(before0.begin() + 0x22, before0.begin() + 0x2E, S.Device().Memory[0].begin() + 0x22))
        << "loader address and flash sizes are kept";
    EXPECT_EQ(Field(0x1E), 114u) << "the restarted detector reports the package's FPGA image";
    EXPECT_EQ(GetU16(S.Device().Memory[1].data() + 8 + 8), 4) << "the package's first further record at 0";
    EXPECT_EQ(S.Device().CommandLog.front().Cmd, CmdBeginExchange);
    EXPECT_EQ(Count(CmdSystemUpdated), 1u);
    EXPECT_EQ(Count(CmdEndExchange), 0u);
    // Read anew: the device page shows the written identity at once.
    EXPECT_EQ(f.Detector().State(), TAttachState::Ready);
    EXPECT_EQ(f.ProgramsSheet->DeviceSNLabel->text(), "00777");
    EXPECT_EQ(p.DeviceSNEdit->text(), "00777");
}

// Start(1) selects Russian texts. A missing package still opens and closes one exchange. Month 13
// is refused with a single box, and neither memory changes.
TEST_F(FileManagerPage, CreateSystemButtonRefusesAMissingPackageAndBadFields) {
    Start(1);
    TMainForm& f = S.Form();
    TProductionPage& p = *f.DeveloperSheet;
    const TSimBytes before0 = S.Device().Memory[0], before1 = S.Device().Memory[1];
    {
        TMessageBoxes boxes;
        p.PackageFileEdit->setText(Data + "/no-such.spg");
        p.CreateSystemBut->click();
        ASSERT_EQ(boxes.Texts.size(), 1);
        EXPECT_EQ(boxes.Texts[0], "Не найден файл загрузчика:\n\n" + Data + "/no-such.spg");
        EXPECT_EQ(Count(CmdBeginExchange), 1u);
        EXPECT_EQ(Count(CmdEndExchange), 1u) << "the exchange is closed when the write stops early";
    }
    {
        TMessageBoxes boxes;
        p.PackageFileEdit->setText(Data + "/system.spg");
        p.MonthEdit->setText("13");
        p.CreateSystemBut->click();
        EXPECT_EQ(boxes.Texts.size(), 1);
    }
    EXPECT_EQ(Count(CmdWriteMem), 0u);
    EXPECT_TRUE(S.Device().Memory[0] == before0);
    EXPECT_TRUE(S.Device().Memory[1] == before1);
}

// The identity writes send back the record as read: page sizes, FPGA version, loader address and
// flash sizes stay whatever the edits hold.
TEST_F(FileManagerPage, IdentityWritesKeepTheGeometry) {
    Start(2);
    TProductionPage& p = *S.Form().DeveloperSheet;
    const TSimBytes before0 = S.Device().Memory[0];
    p.DeviceSNEdit->setText("5");
    p.DayEdit->setText("1");
    p.MonthEdit->setText("2");
    p.YearEdit->setText("2030");
    p.HWVersionEdit->setText("0");
    for (QToolButton* b : {p.UpdateSNBut, p.UpdateManufDateBut, p.UpdateHWBut})
        b->click();
    // Each of the three buttons must send exactly one write. Only then are the kept bytes from
    // 0x16 to 0x2E and the field at 4 compared.
    ASSERT_EQ(Count(CmdWriteMem), 3u);
    EXPECT_TRUE(
        std::equal(before0.begin() + 0x16, before0.begin() + 0x2E, S.Device().Memory[0].begin() + 0x16));
    EXPECT_EQ(Field(4), GetU32(before0.data() + 4));
}

} // namespace
