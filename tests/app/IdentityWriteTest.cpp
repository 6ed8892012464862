// The production page's identity writes: what reaches the detector, and what never does.
#include "CmdHeader.h"
#include "LittleEndian.h"
#include "MessageBoxes.h"
#include "OperationJournal.h"
#include "Station.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class IdentityWrite : public ::testing::Test {
protected:
    void SetUp() override {
        S.SetIni("Misc/factory", "qrsxt");
        S.Start();
        S.Device().CommandLog.clear();
    }

    // Reads the 32-bit little-endian value at a byte offset into the simulated detector's memory
    // region 0, where the identity record lies; the tests check the serial at 0x0A, the date at
    // 0x0E, the loader version at 0x12 and the hardware version at 0x32.
    uint32_t Field(size_t offset) { return GetU32(S.Device().Memory[0].data() + offset); }
    // Counts only memory-write commands, each match adding 1. Because SetUp cleared the log after
    // the attach, the result covers only what the test's own clicks sent.
    size_t Writes() {
        size_t n = 0;
        for (const TCmdHeader& h : S.Device().CommandLog)
            n += h.Cmd == CmdWriteMem;
        return n;
    }
    // The station settles after the unplug and again after the plug, so the detach is fully
    // handled before the attach begins. The window only shows a freshly read record once both
    // steps have been processed.
    void Replug() {
        S.Device().Unplug();
        TStation::Settle();
        S.Device().Plug();
        TStation::Settle();
    }

    TStation S;
};

} // namespace

TEST_F(IdentityWrite, SerialNumberIsWrittenWholeAndShownAfterTheNextAttach) {
    TMainForm& f = S.Form();
    f.DeveloperSheet->DeviceSNEdit->setText("123");
    f.DeveloperSheet->UpdateSNBut->click();
    EXPECT_EQ(Writes(), 1u);
    // With "123" typed, offset 0x0A holds 123 while 0x12 still holds 113. The whole record went
    // out in one write with only the serial changed.
    EXPECT_EQ(Field(0x0A), 123u);
    EXPECT_EQ(Field(0x12), 113u) << "the rest of the record is sent back as read";
    // The label keeps the attach's "00042" until Replug reads the record again. After that it
    // shows "00123", zero-padded to five digits.
    EXPECT_EQ(f.ProgramsSheet->DeviceSNLabel->text(), "00042")
        << "nothing is read back before the next attach";
    Replug();
    EXPECT_EQ(f.ProgramsSheet->DeviceSNLabel->text(), "00123");
}

TEST_F(IdentityWrite, ManufactureDatePacksDayMonthYearWithTimeCleared) {
    TMainForm& f = S.Form();
    S.Device().Memory[0][0x0E] = 0x3F; // seconds that must be cleared
    f.DeveloperSheet->DayEdit->setText("9");
    f.DeveloperSheet->MonthEdit->setText("6");
    f.DeveloperSheet->YearEdit->setText("2008");
    f.DeveloperSheet->UpdateManufDateBut->click();
    // Byte 0x0E is the lowest byte of this little-endian field. The expected value's low byte is
    // zero, so the 0x3F planted above did not survive the write.
    EXPECT_EQ(Field(0x0E), 0x21500000u);

    // The accepted upper bounds, one past each of which the refusal test rejects (32, 13, 2064).
    // The value is read back on the next attach and shown as dd.mm.yyyy.
    f.DeveloperSheet->DayEdit->setText("31");
    f.DeveloperSheet->MonthEdit->setText("12");
    f.DeveloperSheet->YearEdit->setText("2063");
    f.DeveloperSheet->UpdateManufDateBut->click();
    Replug();
    EXPECT_EQ(f.ProgramsSheet->ManufDateLabel->text(), "31.12.2063");
}

TEST_F(IdentityWrite, HardwareVersionComesBackInItsOwnEditAndLeavesTheLoaderVersion) {
    TMainForm& f = S.Form();
    f.DeveloperSheet->HWVersionEdit->setText("250");
    f.DeveloperSheet->UpdateHWBut->click();
    EXPECT_EQ(Field(0x32), 250u);
    EXPECT_EQ(Field(0x12), 113u);
    // The edit is set to 7 before the replug. Only a value read back from the detector can make it
    // show 250 again.
    f.DeveloperSheet->HWVersionEdit->setText("7");
    Replug();
    EXPECT_EQ(f.DeveloperSheet->HWVersionEdit->text(), "250");
    EXPECT_EQ(f.ProgramsSheet->LoaderVersionLabel->text(), "1.13");
}

TEST_F(IdentityWrite, BadNumbersAreRefusedWithAMessageAndNothingIsWritten) {
    TMainForm& f = S.Form();
    // Each case puts one bad text into one edit and clicks its button. "0x10" is not taken as an
    // integer. "-1", "4294967296" (one past the 32-bit maximum) and the two-digit year "08" are
    // out of range.
    struct TCase {
        QLineEdit* Edit;
        QToolButton* Button;
        const char* Text;
        const char* Says;
    } cases[] = {
        {f.DeveloperSheet->DeviceSNEdit, f.DeveloperSheet->UpdateSNBut, "12a", "is not an integer"},
        {f.DeveloperSheet->DeviceSNEdit, f.DeveloperSheet->UpdateSNBut, "", "is not an integer"},
        {f.DeveloperSheet->DeviceSNEdit, f.DeveloperSheet->UpdateSNBut, "0x10", "is not an integer"},
        {f.DeveloperSheet->DeviceSNEdit, f.DeveloperSheet->UpdateSNBut, "-1", "out of range"},
        {f.DeveloperSheet->DeviceSNEdit, f.DeveloperSheet->UpdateSNBut, "4294967296", "out of range"},
        {f.DeveloperSheet->DayEdit, f.DeveloperSheet->UpdateManufDateBut, "0", "out of range"},
        {f.DeveloperSheet->DayEdit, f.DeveloperSheet->UpdateManufDateBut, "32", "out of range"},
        {f.DeveloperSheet->MonthEdit, f.DeveloperSheet->UpdateManufDateBut, "13", "out of range"},
        {f.DeveloperSheet->YearEdit, f.DeveloperSheet->UpdateManufDateBut, "2064", "out of range"},
        {f.DeveloperSheet->YearEdit, f.DeveloperSheet->UpdateManufDateBut, "08", "out of range"},
        {f.DeveloperSheet->HWVersionEdit, f.DeveloperSheet->UpdateHWBut, "1000", "out of range"},
        {f.DeveloperSheet->HWVersionEdit, f.DeveloperSheet->UpdateHWBut, "1.5", "is not an integer"},
    };
    // A snapshot taken before any case runs. At the end, region 0 must match it byte for byte as
    // well as show no write commands.
    TSimBytes before = S.Device().Memory[0];
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Text) + " in " + c.Edit->objectName().toStdString());
        // The edit's previous valid text is kept and put back after the click. That way each case
        // has exactly one bad field, and the other fields of the same button stay acceptable.
        QString good = c.Edit->text();
        c.Edit->setText(c.Text);
        // A fresh box watcher per case, so Texts holds only this click's boxes. The ASSERT stops
        // the test if a refusal raised more than one box.
        TMessageBoxes boxes;
        c.Button->click();
        ASSERT_EQ(boxes.Texts.size(), 1);
        EXPECT_EQ(boxes.Captions[0], "АРМ КЕСТА-С");
        // Only the expected phrase may appear: either the not-an-integer wording or the
        // out-of-range wording, never both.
        bool notNumber = std::string(c.Says) == "is not an integer";
        EXPECT_EQ(boxes.Texts[0].contains("не является целым числом"), notNumber)
            << boxes.Texts[0].toStdString();
        EXPECT_EQ(boxes.Texts[0].contains("вне допустимых пределов"), !notNumber)
            << boxes.Texts[0].toStdString();
        c.Edit->setText(good);
    }
    EXPECT_EQ(Writes(), 0u);
    EXPECT_EQ(S.Device().Memory[0], before);
}

TEST_F(IdentityWrite, AFailedWriteIsReportedAndTheWindowKeepsTheOldRecord) {
    TMainForm& f = S.Form();
    // The write command times out: nothing reaches the detector. (A time-out of the record's bytes
    // after the command went through ends with the bytes sent again, so the detector does not take
    // the next command for data.)
    S.Device().Faults.push_back({TSimFaultKind::Timeout, S.Device().TransferCount() + 1});
    f.DeveloperSheet->DeviceSNEdit->setText("555");
    TMessageBoxes boxes;
    f.DeveloperSheet->UpdateSNBut->click();
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].contains("Ошибка обмена с прибором")) << boxes.Texts[0].toStdString();
    // Both the program's cached identity and the simulated memory keep serial 42.
    EXPECT_EQ(f.Detector().DevInfo.SerialNo, 42u);
    EXPECT_EQ(Field(0x0A), 42u);
}

// A factory write cut off between its memory test and the identity's read-back: the attach says
// the identity holds no plausible geometry and names the journal, and the production page offers
// the write again as it was started, with the identity writes that would send the broken record
// back greyed out.
TEST_F(IdentityWrite, ACutFactoryWriteIsReportedAndOfferedAgain) {
    TMainForm& f = S.Form();
    TDetector& d = S.Ws->Detector;
    // BeginJournal writes into this folder and the attach looks for the journal there. An empty
    // folder would leave nothing to find.
    ASSERT_FALSE(d.JournalFolder.empty());
    TOperationJournal cut;
    cut.Operation = TJournalOperation::FactoryWrite;
    cut.Serial = 42;
    cut.NewSerial = 777;
    cut.Source = "/factory/system.spg";
    // The journal keeps the first 82 bytes of region 0 as they stood before the loop below
    // overwrites them.
    cut.Identity.assign(S.Device().Memory[0].begin(), S.Device().Memory[0].begin() + 82);
    BeginJournal(d.JournalFolder, cut);
    // Forty-one 16-bit words cover exactly the 82 journaled bytes, each holding its own index.
    // This makes the record look like the memory test's pattern rather than an identity.
    for (size_t i = 0; i < 41; ++i)
        PutU16(S.Device().Memory[0].data() + 2 * i, uint16_t(i)); // the memory test's pattern

    // The watcher is created before Replug so the attach's messages are collected.
    TMessageBoxes boxes;
    Replug();
    // The journal file is named after serial 42, the serial stored in the journal. At least one
    // message must contain its full path.
    const QString journal = QString::fromStdString(JournalPath(d.JournalFolder, 42));
    bool named = false;
    for (const QString& text : boxes.Texts)
        named = named || text.contains(journal);
    EXPECT_TRUE(named) << boxes.Texts.join("\n").toStdString();
    EXPECT_EQ(d.AttachError().Id, "IDS_IdentityImplausible");
    TProductionPage& page = *f.DeveloperSheet;
    EXPECT_FALSE(page.RepeatLabel->isHidden());
    EXPECT_EQ(page.PackageFileEdit->text(), "/factory/system.spg");
    // The journal's NewSerial 777 is offered again, zero-padded as usual.
    EXPECT_EQ(page.DeviceSNEdit->text(), "00777");
    EXPECT_TRUE(page.CreateSystemBut->isEnabled());
    EXPECT_FALSE(page.UpdateSNBut->isEnabled());
    // Nothing is written: the log was cleared in SetUp, and the attach with its offer to repeat
    // sends no write.
    EXPECT_EQ(Writes(), 0u);
}
