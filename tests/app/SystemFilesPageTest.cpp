// The production page's system work: the loader taken out of a system package, the "..." buttons
// that fill the system software's path edits, and the developer panel's FPGA and program image
// writes.
#include "DevicePage.h"
#include "MessageBoxes.h"
#include "ProductionPage.h"
#include "SimChain.h"
#include "SimFiles.h"
#include "Station.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// True when any command in the log has this code; the log holds only commands sent since SetUp
// cleared it.
bool Sent(const TSimDevice& d, uint16_t cmd) {
    for (const TCmdHeader& h : d.CommandLog)
        if (h.Cmd == cmd)
            return true;
    return false;
}

// A file that cannot be opened reads as an empty array, so comparisons against a missing file fail
// rather than throw.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class SystemFilesPage : public ::testing::Test {
protected:
    // The "demo" preset carries an FPGA image of version 102, which the FPGA tests check before
    // and after a write.
    SystemFilesPage() : S("demo") {}
    void SetUp() override {
        // The settings are written before Start, so the window opens with them already in force.
        S.SetIni("Misc/factory", "qrsxt");
        S.SetIni("Misc/Language", 2);
        S.Start();
        // Clearing the log leaves only the commands a test itself causes, which the "nothing sent"
        // checks depend on.
        S.Device().CommandLog.clear();
        // Each dialog in turn: its title and proposed file are kept, the scripted answer is given.
        S.Form().Ctx.RunFileDialog = [this](QFileDialog& dialog) {
            Titles << dialog.windowTitle();
            QStringList proposed = dialog.selectedFiles();
            // Only the proposed file name is kept, so expectations do not depend on the temporary
            // folder's path.
            Proposed << (proposed.isEmpty() ? QString() : QFileInfo(proposed.first()).fileName());
            // When the scripted answers run out, the dialog is treated as cancelled.
            if (Answers.isEmpty())
                return false;
            QString answer = Answers.takeFirst();
            // An empty string in Answers scripts a cancel at that point in the sequence.
            if (answer.isEmpty())
                return false;
            dialog.selectFile(answer);
            return true;
        };
    }

    TProductionPage& Page() { return *S.Form().DeveloperSheet; }
    QString Path(const QString& name) { return S.Root.filePath(name); }

    TStation S;
    QStringList Answers, Titles, Proposed;
};

} // namespace

// The first answer picks the package and the second names the file to save. The save dialog must
// propose the package's base name with ".ldr", and neither the package file nor the detector may
// be touched.
TEST_F(SystemFilesPage, TheLoaderIsSavedUnderThePackagesNameWithLdr) {
    QFile::copy(KESTA_TEST_DATA "/system.spg", Path("fm114.spg"));
    Answers = {Path("fm114.spg"), Path("loader.ldr")};
    TMessageBoxes boxes;
    Page().ExtractLdrBut->click();
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join("|").toStdString();
    EXPECT_EQ(Titles, QStringList({"Выберите файл системного пакета", "Сохранение ldf"}));
    EXPECT_EQ(Proposed.value(1), "fm114.ldr") << "the package's own name would replace the package";
    EXPECT_EQ(FileBytes(Path("loader.ldr")), FileBytes(KESTA_TEST_DATA "/parts/loader.bin"));
    EXPECT_EQ(FileBytes(Path("fm114.spg")), FileBytes(KESTA_TEST_DATA "/system.spg"));
    EXPECT_TRUE(S.Device().CommandLog.empty()) << "the detector is not involved";
}

// The two cases are a path that does not exist and a directory named like a package. Each must
// give one "not found" message and no save dialog, and must create no loader file.
TEST_F(SystemFilesPage, AnUnreadablePackageEndsWithAMessageAndWritesNothing) {
    QDir().mkpath(Path("folder.spg"));
    for (const QString& package : {Path("missing.spg"), Path("folder.spg")}) {
        SCOPED_TRACE(package.toStdString());
        Titles.clear();
        // Titles is cleared for each case so the count of one dialog belongs to that case alone.
        Answers = {package, Path("loader.ldr")};
        TMessageBoxes boxes;
        Page().ExtractLdrBut->click();
        TStation::Settle();
        ASSERT_EQ(boxes.Texts.size(), 1);
        EXPECT_TRUE(boxes.Texts[0].contains("not found")) << boxes.Texts[0].toStdString();
        EXPECT_EQ(Titles.size(), 1) << "no save dialog";
        EXPECT_FALSE(QFile::exists(Path("loader.ldr")));
    }
    // Cancelling the first dialog ends quietly.
    Answers = {""};
    TMessageBoxes boxes;
    Page().ExtractLdrBut->click();
    TStation::Settle();
    EXPECT_TRUE(boxes.Texts.isEmpty());
}

// For each chooser, a cancel must leave the edit's previous text, and a pick must fill the edit.
// The text may be relative, so it is resolved against the program folder before it is compared
// with the chosen absolute path.
TEST_F(SystemFilesPage, ChooserButtonsFillTheirEdits) {
    struct TCase {
        const char* Button;
        QLineEdit* Edit;
        QString Title;
        QString File;
    };
    TCase cases[] = {
        {"SetLoaderPathBut", Page().PackageFileEdit, "Выберите файл пакета", "fm.spg"},
        {"SetFPGAFileBut", Page().FPGAFileEdit, "Выберите файл прошивки загрузчика", "cyclone.RBF"},
        {"SetSinkLoaderFileBut", Page().SinkFileEdit, "Выберите файл прошивки загрузчика", "boot.ldr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Button);
        auto* button = Page().findChild<QPushButton*>(c.Button);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isEnabled());
        // An empty file is created first so the dialog has an existing file to select.
        QFile f(Path(c.File));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        c.Edit->setText("keep.bin");
        Titles.clear();
        Answers = {""};
        button->click();
        EXPECT_EQ(c.Edit->text(), "keep.bin") << "cancelled: the edit keeps its path";
        Answers = {Path(c.File)};
        button->click();
        EXPECT_EQ(QFileInfo(c.Edit->text()).fileName(), c.File);
        EXPECT_EQ(QFileInfo(QDir(S.ProgramDir), c.Edit->text()).absoluteFilePath(),
                  QFileInfo(Path(c.File)).absoluteFilePath());
        EXPECT_EQ(Titles, QStringList({c.Title, c.Title}));
    }
}

// The bitstream replaces the image of version 102 with version 101. The test expects one message
// naming the backup, a ".arc" file next to the source, a system-updated command instead of an
// end-of-exchange command, and the identity label showing version 101 as "1.01".
TEST_F(SystemFilesPage, TheFpgaButtonWritesTheBitstreamAndTheIdentityShowsItsVersion) {
    Page().SetDeveloperPanelShown(true);
    ASSERT_TRUE(Page().SinkFPGAFileBut->isEnabled());
    ASSERT_EQ(FpgaVersions(S.Device()), std::vector<uint16_t>{102});
    WriteBytes(Path("cyclone.rbf"), QByteArray(4000, 'x'));
    Page().FPGAFileEdit->setText(Path("cyclone.rbf"));
    Page().FPGAVersionEdit->setText("101");
    TMessageBoxes boxes;
    Page().SinkFPGAFileBut->click();
    TStation::Settle();
    ASSERT_EQ(boxes.Texts.size(), 1) << boxes.Texts.join("|").toStdString();
    EXPECT_TRUE(boxes.Texts[0].contains("Backup")) << "the old image's backup is named";
    EXPECT_EQ(FpgaVersions(S.Device()), std::vector<uint16_t>{101});
    EXPECT_TRUE(QFile::exists(Path("cyclone.arc")));
    EXPECT_TRUE(Sent(S.Device(), CmdSystemUpdated));
    EXPECT_FALSE(Sent(S.Device(), CmdEndExchange)) << "the detector restarts its system instead";
    EXPECT_EQ(S.Form().ProgramsSheet->FPGAVersionLabel->text(), "1.01");
}

TEST_F(SystemFilesPage, TheFpgaButtonRefusesWhatCannotBeSentBeforeAnyCommand) {
    Page().SetDeveloperPanelShown(true);
    QByteArray bad(64, '\0');
    // The first byte gives a length of 200 for a 64-byte file, so the file cannot be sent.
    bad[0] = char(200); // a Length beyond the file
    WriteBytes(Path("bad.arc"), bad);
    const struct {
        QString File;
        QString Says;
    } cases[] = {{Path("missing.rbf"), "Файл не найден:"}, {Path("bad.arc"), "corrupted"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File.toStdString());
        Page().FPGAFileEdit->setText(c.File);
        TMessageBoxes boxes;
        Page().SinkFPGAFileBut->click();
        TStation::Settle();
        ASSERT_EQ(boxes.Texts.size(), 1);
        EXPECT_TRUE(boxes.Texts[0].contains(c.Says)) << boxes.Texts[0].toStdString();
        EXPECT_TRUE(S.Device().CommandLog.empty());
    }
    // The version of 102 is unchanged after both refusals.
    EXPECT_EQ(FpgaVersions(S.Device()), std::vector<uint16_t>{102});
}

// The image bytes follow i * 13 + 1, so bytes that are shifted or dropped in memory would not
// compare equal. The test runs three attempts in order: an empty file that is refused outright, a
// cancelled question, and an accepted write.
TEST_F(SystemFilesPage, TheProgramButtonWritesTheLoaderAfterTheQuestionOrRefusesFirst) {
    Page().SetDeveloperPanelShown(true);
    ASSERT_TRUE(Page().SinkLoaderBut->isEnabled());
    QByteArray image(1500, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 13 + 1);
    WriteBytes(Path("boot.ldr"), image);
    WriteBytes(Path("empty.ldr"), {});
    Page().ProgIDEdit->setText("0");

    Page().SinkFileEdit->setText(Path("empty.ldr"));
    {
        TMessageBoxes boxes;
        Page().SinkLoaderBut->click();
        TStation::Settle();
        ASSERT_EQ(boxes.Texts.size(), 1);
        EXPECT_TRUE(boxes.Texts[0].contains("empty")) << boxes.Texts[0].toStdString();
        EXPECT_FALSE(Sent(S.Device(), CmdWriteMem));
    }
    Page().SinkFileEdit->setText(Path("boot.ldr"));
    {
        TMessageBoxes boxes(QMessageBox::Cancel);
        Page().SinkLoaderBut->click();
        TStation::Settle();
        ASSERT_EQ(boxes.Texts.size(), 1);
        // The question must name the image size in bytes (1500) and the target address 0x00010000.
        EXPECT_TRUE(boxes.Texts[0].contains("1500") && boxes.Texts[0].contains("0x00010000"))
            << "the question names size and address: " << boxes.Texts[0].toStdString();
        EXPECT_FALSE(Sent(S.Device(), CmdWriteMem)) << "declined";
    }
    // With the default answer of these message boxes, the write goes ahead, and memory 0 must hold
    // the image from 0x10000.
    TMessageBoxes boxes;
    Page().SinkLoaderBut->click();
    TStation::Settle();
    EXPECT_EQ(boxes.Texts.size(), 1);
    const TSimBytes& m = S.Device().Memory[0];
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(m.data()) + 0x10000, image.size()), image);
}

// A detector with a system program but no FPGA image (a write of one was cut off): the
// production page offers the write with the developer panel hidden, asks before it writes the
// image as a new record, and the offer goes once the image is there.
TEST(MissingFpgaImage, TheProductionPageOffersTheWrite) {
    // The "system" preset has no FPGA image, as the assertion on FpgaVersions below confirms, so
    // the missing-image group shows while the developer panel is hidden.
    TStation S("system");
    S.SetIni("Misc/factory", "qrsxt");
    S.SetIni("Misc/Language", 2);
    S.Start();
    TProductionPage& page = *S.Form().DeveloperSheet;
    EXPECT_FALSE(page.DeveloperPanelShown());
    ASSERT_FALSE(page.FpgaMissingGroup->isHidden());
    ASSERT_TRUE(FpgaVersions(S.Device()).empty());
    QString rbf = S.Root.filePath("cyclone.rbf");
    WriteBytes(rbf, QByteArray(4000, 'x'));
    page.FPGAVersionEdit->setText("101");
    // Every file dialog in this test picks the prepared bitstream.
    S.Form().Ctx.RunFileDialog = [&](QFileDialog& dialog) {
        dialog.selectFile(rbf);
        return true;
    };
    TMessageBoxes boxes;
    page.WriteMissingFpgaBut->click();
    TStation::Settle();
    ASSERT_EQ(boxes.Texts.size(), 1) << boxes.Texts.join("|").toStdString();
    EXPECT_TRUE(boxes.Texts[0].contains("new record")) << boxes.Texts[0].toStdString();
    EXPECT_EQ(FpgaVersions(S.Device()), std::vector<uint16_t>{101});
    EXPECT_TRUE(page.FpgaMissingGroup->isHidden());
}
