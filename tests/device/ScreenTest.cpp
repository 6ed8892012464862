// The detector's screen: colour words, the left-to-right mirror, geometry refusals and the BMP
// file layout, on fixtures and on the simulated detector.
#include "Screen.h"
#include "DeviceCommands.h"
#include "Error.h"
#include "LittleEndian.h"
#include "ScreenBmp.h"
#include "SimDevice.h"
#include "SimStore.h"
#include "SimUsb.h"
#include "UsbConnection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

TByteVec Words(std::initializer_list<uint16_t> words) {
    TByteVec b;
    for (uint16_t w : words) {
        b.push_back(uint8_t(w));
        b.push_back(uint8_t(w >> 8));
    }
    return b;
}

TEST(Screen, ColourWordsWidenToEightBitChannels) {
    struct {
        uint16_t Word;
        TRgb Colour;
    } cases[] = {
        // clang-format off
        {0xF800, {248, 0, 0}},
        {0x07E0, {0, 252, 0}},
        {0x001F, {0, 0, 248}},
        {0xFFFF, {248, 252, 248}},
        {0x0000, {0, 0, 0}},
        {0x8410, {128, 128, 128}}, // the top bit of each channel alone
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Word);
        EXPECT_EQ(Rgb565ToRgb(c.Word), c.Colour);
    }
}

TEST(Screen, EachRowIsMirroredLeftToRight) {
    // Two rows of three: the device sends red, green, blue, then white, black, grey.
    TByteVec words = Words({0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x8410});
    TScreenImage image = ConvertScreen(words.data(), 3, 2);
    ASSERT_EQ(image.Rgb.size(), 18u);
    const TRgb want[2][3] = {{{0, 0, 248}, {0, 252, 0}, {248, 0, 0}},
                             {{128, 128, 128}, {0, 0, 0}, {248, 252, 248}}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(image.Pixel(x, y), want[y][x]) << "column " << x << ", row " << y;
}

// Three by two, every pixel distinct, so a swapped channel, row or column shows.
TScreenImage SmallPicture() {
    TScreenImage image;
    image.Width = 3;
    image.Height = 2;
    image.Rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    return image;
}

TEST(ScreenBmp, TwentyFourBitRowsFromTheBottomPaddedToFourBytes) {
    // clang-format off
    const TByteVec want = {
        'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, // file header: size 78, pixels at 54
        40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0,           // header size, width 3, height 2 (bottom up)
        1, 0, 24, 0, 0, 0, 0, 0, 24, 0, 0, 0,          // one plane, 24 bits, no compression, 24 bytes
        0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0, // the bottom row first, blue green red, padded
        3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0,          // then the top row
    };
    // clang-format on
    EXPECT_EQ(ScreenBmpBytes(SmallPicture()), want);
}

TEST(ScreenBmp, AFileThatCannotBeWrittenIsReportedAndNotLeft) {
    auto dir = std::filesystem::temp_directory_path() / ("kesta-bmp-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string error;
    std::string good = (dir / "shot.bmp").string();
    ASSERT_TRUE(SaveScreenBmp(SmallPicture(), good, error)) << error;
    std::ifstream in(good, std::ios::binary);
    TByteVec stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, ScreenBmpBytes(SmallPicture()));
    std::string bad = (dir / "missing" / "shot.bmp").string();
    EXPECT_FALSE(SaveScreenBmp(SmallPicture(), bad, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(bad));
    std::filesystem::remove_all(dir);
}

class SimScreen : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(ApplySimPreset(Dev, "system", error)) << error;
        Usb.SetApi(BindSimUsb(&Dev));
        ASSERT_TRUE(Usb.CheckConnection());
    }
    void TearDown() override { BindSimUsb(nullptr); }

    int Count(uint16_t cmd) const {
        int n = 0;
        for (const TCmdHeader& h : Dev.CommandLog)
            n += h.Cmd == cmd;
        return n;
    }

    TSimDevice Dev;
    TUSBConnection Usb;
};

TEST_F(SimScreen, TheLeftmostDevicePixelLandsInTheRightmostColumn) {
    TScreenImage image = ReadScreen(Usb);
    ASSERT_EQ(image.Width, 320);
    ASSERT_EQ(image.Height, 240);
    for (int y : {0, 5, 120, 239}) {
        for (int x : {0, 1, 160, 319}) {
            size_t at = (size_t(y) * 320 + size_t(x)) * 2;
            EXPECT_EQ(image.Pixel(319 - x, y), Rgb565ToRgb(GetU16(Dev.Screen.data() + at)))
                << "device column " << x << ", row " << y;
        }
    }
    // The simulated display reads the right way round once mirrored: its title starts at the
    // left, and the red marker points into the plot from the left.
    TRgb white{248, 252, 248}, red{240, 32, 32};
    EXPECT_EQ(image.Pixel(6, 4), white) << "top-left dot of the title's first letter";
    EXPECT_NE(image.Pixel(319 - 6, 4), white);
    EXPECT_EQ(image.Pixel(10, 141), red) << "marker";
    EXPECT_NE(image.Pixel(319 - 10, 141), red);
}

TEST_F(SimScreen, UnusableGeometryIsRefusedBeforeTheScreenIsRead) {
    struct {
        int Width, Height, BytesPerPixel;
    } cases[] = {{0, 240, 2},  {320, 0, 2},  {320, 240, 1}, {320, 240, 0}, {MaxScreenSide + 1, 240, 2},
                 {320, -1, 2}, {320, 240, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height) + " x " +
                     std::to_string(c.BytesPerPixel));
        Dev.Settings.ScreenWidth = c.Width;
        Dev.Settings.ScreenHeight = c.Height;
        Dev.Settings.ScreenBytesPerPixel = c.BytesPerPixel;
        Dev.CommandLog.clear();
        try {
            ReadScreen(Usb);
            ADD_FAILURE() << "accepted";
        } catch (const TKestaError& e) {
            EXPECT_EQ(e.Message.Id, "IDS_ScreenGeometry");
        }
        EXPECT_EQ(Count(CmdGetScreen), 0);
    }
    // The largest usable geometry and four bytes a pixel still give a picture.
    Dev.Settings.ScreenWidth = 16;
    Dev.Settings.ScreenHeight = MaxScreenSide;
    Dev.Settings.ScreenBytesPerPixel = 4;
    Dev.Reset();
    EXPECT_EQ(ReadScreen(Usb).Height, MaxScreenSide);
}

TEST_F(SimScreen, AFailedTransferGivesNoPicture) {
    struct {
        TSimFaultKind Kind;
        uint64_t Transfer; // after the geometry's two transfers
    } cases[] = {{TSimFaultKind::ShortAnswer, 4}, {TSimFaultKind::Timeout, 4}, {TSimFaultKind::Unplug, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Kind));
        Dev.Settings.Plugged = true;
        Usb.CheckConnection();
        Dev.Faults = {{c.Kind, Dev.TransferCount() + c.Transfer}};
        EXPECT_THROW(ReadScreen(Usb), TDeviceError);
    }
}

} // namespace
