// kestactl screenshot and images on a simulated detector, as a service script runs them.
#include "LittleEndian.h"
#include "SimStore.h"

#include "RunCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty vector, so a
// missing output fails the size or equality checks rather than throwing.
std::vector<uint8_t> ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Counts the lines that getline returns. A last line without a newline still counts, and a missing
// file gives 0.
size_t Lines(const fs::path& p) {
    std::ifstream in(p);
    size_t n = 0;
    for (std::string line; std::getline(in, line);)
        ++n;
    return n;
}

class ScreenImageVerbs : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name carries the process id so that test processes running at once do not
        // share files. The remove_all clears anything left by an earlier process with the same id.
        Root = fs::temp_directory_path() / ("kesta-cli-images-" + std::to_string(getpid()));
        fs::remove_all(Root);
        Sim = (Root / "sim").string();
        Out = Root / "out";
        fs::create_directories(Out);
        std::string error;
        // Builds the simulated detector from the "demo" preset. Failing here stops the test before
        // any command runs.
        ASSERT_TRUE(InitSimFolder(Sim, "demo", error)) << error;
    }
    void TearDown() override { fs::remove_all(Root); }

    // Every command gets this fixture's simulator and a Bases folder under Root, so no run touches
    // results kept elsewhere.
    TCommandRun Run(const std::string& args) {
        return RunCommand(std::string(KESTACTL_PATH) + " --simulator " + Sim + " --bases " +
                          (Root / "Bases").string() + " " + args);
    }
    // The names are sorted so the comparisons with expected lists do not depend on the order of
    // directory iteration.
    std::vector<std::string> OutFiles() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Out))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path Root, Out;
    std::string Sim;
};

TEST_F(ScreenImageVerbs, ScreenshotWritesBmpOrPng) {
    TCommandRun bmp = Run("screenshot -o " + (Out / "shot").string());
    ASSERT_EQ(bmp.Exit, 0) << bmp.Output;
    std::vector<uint8_t> file = ReadAll(Out / "shot.bmp");
    // 54 header bytes plus 320×240 pixels at 3 bytes each gives 230454. Each 960-byte row is
    // already a multiple of 4, so there is no row padding.
    ASSERT_EQ(file.size(), 54u + 320 * 240 * 3) << "a name without extension is saved as .bmp";
    // In a BMP header, offset 18 holds the width and offset 28 the bits per pixel.
    EXPECT_EQ(GetU32(file.data() + 18), 320u);
    EXPECT_EQ(GetU16(file.data() + 28), 24);
    TCommandRun png = Run("--json screenshot -o " + (Out / "shot.PNG").string());
    ASSERT_EQ(png.Exit, 0) << png.Output;
    EXPECT_NE(png.Output.find("\"width\":320,\"height\":240"), std::string::npos) << png.Output;
    std::vector<uint8_t> head = ReadAll(Out / "shot.PNG");
    ASSERT_GE(head.size(), 8u);
    // Bytes 1 to 3 of the PNG signature spell "PNG". An upper-case extension is accepted as PNG.
    EXPECT_EQ(std::string(head.begin() + 1, head.begin() + 4), "PNG");
    // Exit 2 covers an unsupported extension and a missing -o alike.
    EXPECT_EQ(Run("screenshot -o " + (Out / "shot.gif").string()).Exit, 2);
    EXPECT_EQ(Run("screenshot").Exit, 2);
}

TEST_F(ScreenImageVerbs, ScreenshotOfADetectorWithoutSupportIsRefused) {
    ASSERT_EQ(Run("sim screenshots off " + Sim).Exit, 0);
    TCommandRun r = Run("--lang en screenshot -o " + (Out / "shot.bmp").string());
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Output.find("\"File manager\" should be updated"), std::string::npos) << r.Output;
    // The refusal leaves the output folder with no file at all.
    EXPECT_EQ(OutFiles(), std::vector<std::string>{});
}

TEST_F(ScreenImageVerbs, ImagesHoldBothMemoriesAndAnUnplugLeavesNone) {
    TCommandRun r = Run("images " + Out.string());
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(OutFiles(), (std::vector<std::string>{"ArcFlash0.image", "ArcFlash1.image"}));
    EXPECT_TRUE(ReadAll(Out / "ArcFlash0.image") == ReadAll(fs::path(Sim) / "memory0.bin"));
    EXPECT_TRUE(ReadAll(Out / "ArcFlash1.image") == ReadAll(fs::path(Sim) / "memory1.bin"));
    // 8u << 20 is 8388608 bytes, 8 MiB.
    EXPECT_EQ(fs::file_size(Out / "ArcFlash1.image"), 8u << 20);

    // The same run again, pulled out in memory 1 (its last 42 transfers): each command is two.
    size_t transfers = 2 * Lines(fs::path(Sim) / "commands.log");
    // A fresh folder, so any partial image from the cut run would show up in OutFiles.
    fs::remove_all(Out);
    fs::create_directories(Out);
    // With 100 logged commands, transfers is 200 and the unplug is set at 180.
    ASSERT_EQ(Run("sim fault " + Sim + " unplug " + std::to_string(transfers - 20)).Exit, 0);
    TCommandRun cut = Run("--lang en images " + Out.string());
    EXPECT_EQ(cut.Exit, 1) << cut.Output;
    EXPECT_NE(cut.Output.find("Device communication error."), std::string::npos) << cut.Output;
    EXPECT_EQ(OutFiles(), std::vector<std::string>{});

    // A destination folder that does not exist is reported, not created.
    TCommandRun missing = Run("--lang en images " + (Root / "missing").string());
    EXPECT_EQ(missing.Exit, 1);
    EXPECT_NE(missing.Output.find("does not exist"), std::string::npos) << missing.Output;
}

} // namespace
