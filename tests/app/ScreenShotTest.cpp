// The screenshot window on the simulated detector: the support check, the mirrored picture,
// refresh that follows the detector's presence, and saving as a BMP file.
#include "LittleEndian.h"
#include "MessageBoxes.h"
#include "Screen.h"
#include "ScreenShForm.h"
#include "Station.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

class ScreenShot : public ::testing::Test {
protected:
    // Language 2 is stored before Start, so the window title, tooltips and message texts these
    // tests expect are the English ones.
    void SetUp() override {
        S.SetIni("Misc/Language", 2);
        S.Start();
    }

    // S.Ws is dereferenced on every call, so this is only usable after Start has built the
    // workspace.
    TScreenShForm& Form() { return *S.Ws->ScreenShForm; }

    // Clicks the main window's screenshot button; steps run while the screenshot window is on
    // screen, then it is closed. False when no window came.
    bool ClickWhileShown(const std::function<void(TScreenShForm&)>& steps) {
        bool shown = false;
        // The zero-delay timer is armed before the click, so it fires at the first event loop turn
        // after the click begins; by then the window is visible if the click opened it, and if it
        // is not, steps are skipped and shown stays false.
        QTimer::singleShot(0, &Form(), [&] {
            if (!Form().isVisible())
                return;
            shown = true;
            steps(Form());
            // Closing after the steps leaves the window hidden, so the next call starts from the
            // same state.
            Form().close();
        });
        S.Form().TakeScreenShotBut->click();
        // Settle runs the pending events, so the timer fires even when the click returned without
        // entering an event loop of its own.
        TStation::Settle();
        return shown;
    }

    // The colour the device sends for its pixel at column x, row y.
    QColor DeviceColour(int x, int y) {
        const TSimBytes& screen = S.Device().Screen;
        // The device screen is 320 pixels wide with 2 bytes a pixel, row after row, so pixel (x,
        // y) starts at byte (y * 320 + x) * 2; for example (0, 4) starts at byte 2560.
        TRgb c = Rgb565ToRgb(GetU16(screen.data() + (size_t(y) * 320 + size_t(x)) * 2));
        return QColor(c.R, c.G, c.B);
    }

    // The label's current pixmap is turned into a QImage, so pixels can be compared by colour.
    static QImage Shown(TScreenShForm& form) { return form.Image1->pixmap().toImage(); }

    // Tells how many logged commands carry this code, which lets a test prove that a screen read
    // was never sent.
    int Count(uint16_t cmd) {
        int n = 0;
        for (const TCmdHeader& h : S.Device().CommandLog)
            n += h.Cmd == cmd;
        return n;
    }

    TStation S;
};

// The log is cleared first, so only commands caused by the click are counted; without support, no
// window opens, one box with the update hint appears and no screen is read.
TEST_F(ScreenShot, WithoutSupportTheUserIsToldToUpdateTheFileManager) {
    S.Device().Settings.ScreenShots = false;
    S.Device().CommandLog.clear();
    // Collects the texts and captions of the message boxes shown while it lives.
    TMessageBoxes boxes;
    EXPECT_FALSE(ClickWhileShown([](TScreenShForm&) {}));
    EXPECT_EQ(boxes.Texts,
              QStringList{"In order to take KESTA-C screenshots \"File manager\" should be updated!"});
    EXPECT_EQ(boxes.Captions, QStringList{"AWP KESTA-C"});
    EXPECT_EQ(Count(CmdGetScreen), 0);
}

// The picture is mirrored left to right: shown column x holds device column 319 - x, so column 100
// shows device column 219; rows 0 and 239 check both edges.
TEST_F(ScreenShot, TheLeftmostDevicePixelIsDrawnInTheRightmostColumn) {
    ASSERT_TRUE(ClickWhileShown([&](TScreenShForm& form) {
        EXPECT_EQ(form.windowTitle(), "KESTA-C screenshot");
        EXPECT_EQ(form.SaveScreenShotBut->toolTip(), "Save screenshot");
        EXPECT_EQ(form.RefreshScreenShotBut->toolTip(), "Update screenshot");
        QImage shown = Shown(form);
        ASSERT_EQ(shown.size(), QSize(320, 240));
        for (int y : {0, 4, 141, 239}) {
            EXPECT_EQ(shown.pixelColor(319, y), DeviceColour(0, y)) << "row " << y;
            EXPECT_EQ(shown.pixelColor(0, y), DeviceColour(319, y)) << "row " << y;
            EXPECT_EQ(shown.pixelColor(100, y), DeviceColour(219, y)) << "row " << y;
        }
    }));
}

TEST_F(ScreenShot, RefreshFollowsTheDetectorAndAFailedOneKeepsTheLastPicture) {
    ASSERT_TRUE(ClickWhileShown([&](TScreenShForm& form) {
        EXPECT_TRUE(form.RefreshScreenShotBut->isEnabled());
        // The detector now shows red everywhere but its first pixel of the top row.
        TSimBytes& screen = S.Device().Screen;
        // 0xF800 fills only the 5 red bits, and the widening gives 31 * 8 = 248, hence QColor(248,
        // 0, 0) below.
        for (size_t i = 0; i < screen.size(); i += 2)
            PutU16(screen.data() + i, 0xF800);
        PutU16(screen.data(), 0x001F);
        form.RefreshScreenShotBut->click();
        QImage red = Shown(form);
        EXPECT_EQ(red.pixelColor(0, 0), QColor(248, 0, 0));
        // The blue device pixel at column 0 appears in shown column 319 because of the mirroring.
        EXPECT_EQ(red.pixelColor(319, 0), QColor(0, 0, 248));
        EXPECT_TRUE(form.ToolBar->isEnabled());

        {
            TMessageBoxes boxes;
            // The first pixel is turned green before the failing refresh, so any drawing from that
            // read would differ from the red picture checked below.
            PutU16(screen.data(), 0x07E0);
            // The ShortAnswer fault is keyed to a transfer number counted from the present
            // TransferCount, so it strikes during the refresh that follows.
            S.Device().Faults = {{TSimFaultKind::ShortAnswer, S.Device().TransferCount() + 4}};
            form.RefreshScreenShotBut->click();
            ASSERT_EQ(boxes.Texts.size(), 1);
            EXPECT_TRUE(boxes.Texts[0].startsWith("Device communication error."))
                << boxes.Texts[0].toStdString();
            EXPECT_EQ(Shown(form), red) << "a failed read draws nothing";
        }

        // After unplugging, only refresh is disabled; the window, its last picture and saving stay
        // available.
        S.Device().Unplug();
        TStation::Settle();
        EXPECT_FALSE(form.RefreshScreenShotBut->isEnabled());
        EXPECT_TRUE(form.isVisible()) << "the window stays; only refresh follows the detector";
        EXPECT_EQ(Shown(form), red);
        EXPECT_TRUE(form.SaveScreenShotBut->isEnabled()) << "the last picture can still be saved";
        S.Device().Plug();
        TStation::Settle();
        EXPECT_TRUE(form.RefreshScreenShotBut->isEnabled());
        form.RefreshScreenShotBut->click();
        // The green pixel set before the failed read now arrives: its 6 green bits widen to 63 * 4
        // = 252, and it is shown in column 319.
        EXPECT_EQ(Shown(form).pixelColor(319, 0), QColor(0, 252, 0)) << "the replugged detector is read";
    }));
}

// The dialog hook answers the first run with shots/shot and clears the choice, so the second run
// is cancelled and only records what it proposed.
TEST_F(ScreenShot, ANameWithoutExtensionIsSavedAsBmpAndProposedNextTime) {
    QDir program(S.ProgramDir);
    program.mkpath("shots");
    QStringList titles, proposed;
    QString choice = program.filePath("shots/shot");
    S.Form().Ctx.RunFileDialog = [&](QFileDialog& dialog) {
        titles << dialog.windowTitle();
        // An empty string is added when nothing is preselected, so proposed gets one entry per run
        // and its size counts the runs.
        proposed << (dialog.selectedFiles().isEmpty() ? QString() : dialog.selectedFiles().first());
        if (choice.isEmpty())
            return false;
        dialog.selectFile(choice);
        choice.clear();
        return true;
    };
    ASSERT_TRUE(ClickWhileShown([&](TScreenShForm& form) {
        form.SaveScreenShotBut->click();
        form.SaveScreenShotBut->click();
    }));
    // The dialog title is expected in Russian both times, even though SetUp chose language 2.
    EXPECT_EQ(titles, QStringList({"Сохранение скриншота", "Сохранение скриншота"}));
    QString saved = program.filePath("shots/shot.bmp");
    EXPECT_FALSE(QFile::exists(program.filePath("shots/shot")));
    // The stored name is relative to the program folder and carries the .bmp that was added.
    EXPECT_EQ(S.Form().Ctx.LastScreenShotName, "shots/shot.bmp");
    ASSERT_EQ(proposed.size(), 2);
    EXPECT_EQ(QFileInfo(proposed[1]).absoluteFilePath(), saved);

    QImage file(saved, "BMP");
    ASSERT_EQ(file.size(), QSize(320, 240));
    EXPECT_EQ(file.pixelColor(319, 4), DeviceColour(0, 4));
    EXPECT_EQ(file.pixelColor(6, 4), QColor(248, 252, 248)) << "the title reads from the left";
    QFile raw(saved);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    QByteArray header = raw.read(30);
    EXPECT_EQ(header.mid(0, 2), "BM");
    // Byte 28 of a BMP header is the low byte of the bits-per-pixel field.
    EXPECT_EQ(uint8_t(header[28]), 24) << "24 bits a pixel";
    // A 54-byte header plus 240 rows of 320 * 3 = 960 bytes; 960 is a multiple of 4, so rows need
    // no padding: 230454 bytes in all.
    EXPECT_EQ(raw.size(), 54 + 320 * 3 * 240);
}

// The bytes written are those the file's name promises.
TEST_F(ScreenShot, TheFileHoldsTheFormatItsExtensionNames) {
    QDir program(S.ProgramDir);
    // Chosen is the name given in the dialog, Saved the file expected on disk, Format the reader
    // used and Magic its leading bytes; a .jpg name gets .bmp appended and BMP content.
    const struct {
        const char* Chosen;
        const char* Saved;
        const char* Format;
        QByteArray Magic;
    } cases[] = {{"shot.png", "shot.png", "PNG", QByteArray("\x89PNG", 4)},
                 {"shot.bmp", "shot.bmp", "BMP", QByteArray("BM")},
                 {"shot.jpg", "shot.jpg.bmp", "BMP", QByteArray("BM")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Chosen);
        QString choice = program.filePath(c.Chosen);
        S.Form().Ctx.RunFileDialog = [&](QFileDialog& dialog) {
            if (choice.isEmpty())
                return false;
            dialog.selectFile(choice);
            choice.clear();
            return true;
        };
        // Each case opens the window again and saves once; the hook cancels any later dialog
        // because it clears choice.
        ASSERT_TRUE(ClickWhileShown([](TScreenShForm& form) { form.SaveScreenShotBut->click(); }));
        QFile raw(program.filePath(c.Saved));
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        // The leading bytes are compared with the PNG signature or "BM", so the content matches
        // the extension, not just the name.
        EXPECT_EQ(raw.read(c.Magic.size()), c.Magic);
        raw.close();
        QImage file(program.filePath(c.Saved), c.Format);
        ASSERT_EQ(file.size(), QSize(320, 240));
        EXPECT_EQ(file.pixelColor(319, 4), DeviceColour(0, 4));
    }
}

// Only .bmp and .png are kept, in either letter case; any other name gets .bmp appended rather
// than replaced, and a dot in a folder name such as v1.2 is not taken for an extension.
TEST(ScreenShotName, OnlyABmpOrPngNameIsKeptAsItIs) {
    struct {
        const char* Chosen;
        const char* Saved;
    } cases[] = {
        {"/home/op/shot", "/home/op/shot.bmp"},          {"/home/op/shot.bmp", "/home/op/shot.bmp"},
        {"/home/op/shot.BMP", "/home/op/shot.BMP"},      {"/home/op/shot.png", "/home/op/shot.png"},
        {"/home/op/shot.PNG", "/home/op/shot.PNG"},      {"/home/op/shot.jpg", "/home/op/shot.jpg.bmp"},
        {"/home/op/v1.2/shot", "/home/op/v1.2/shot.bmp"}};
    for (const auto& c : cases)
        EXPECT_EQ(WithBmpExtension(c.Chosen), c.Saved);
}

} // namespace
