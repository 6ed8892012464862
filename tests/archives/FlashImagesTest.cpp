// Both memories into two image files: exact sizes and contents, replacement of earlier images,
// the progress, refusals before the device is read, and failures that leave no partial file.
#include "FlashImages.h"
#include "CmdHeader.h"
#include "Error.h"
#include "SimDevice.h"
#include "SimUsb.h"
#include "UsbConnection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes so an image can be compared with its simulated memory.
TByteVec ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return TByteVec((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The default ofstream mode truncates, so the file holds exactly these bytes even if it was longer
// before.
void WriteAll(const fs::path& p, const TByteVec& bytes) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class FlashImages : public ::testing::Test {
protected:
    void SetUp() override {
        // Small memories with odd sizes, so pieces do not divide them evenly.
        Dev.Settings.FlashSize[0] = 64 * 1024 + 13;
        Dev.Settings.FlashSize[1] = 192 * 1024 + 7;
        // Reset comes after the sizes are set and before the memories are filled below.
        Dev.Reset();
        for (int m = 0; m < 2; ++m)
            for (size_t i = 0; i < Dev.Memory[m].size(); ++i)
                Dev.Memory[m][i] = uint8_t(i * (m ? 7 : 3) + (i >> 10));
        Usb.SetApi(BindSimUsb(&Dev));
        ASSERT_TRUE(Usb.CheckConnection());
        // The process id keeps parallel runs apart; leftovers of an earlier run are removed before
        // the folder is made.
        Dir = fs::temp_directory_path() / ("kesta-images-" + std::to_string(getpid()));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        // Cleared after the connection check so that the log holds only the download's own
        // commands.
        Dev.CommandLog.clear();
    }
    void TearDown() override {
        BindSimUsb(nullptr);
        fs::remove_all(Dir);
    }

    // The sizes a detector would report, taken from the simulated memories.
    std::array<uint32_t, 2> Sizes() const {
        return {uint32_t(Dev.Memory[0].size()), uint32_t(Dev.Memory[1].size())};
    }
    fs::path Image(int m) const { return FlashImagePath(Dir.string(), m); }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TSimDevice Dev;
    TUSBConnection Usb;
    fs::path Dir;
};

TEST_F(FlashImages, BothFilesHoldTheirMemoryExactlyAndReplaceEarlierOnes) {
    // Earlier images, one longer and one shorter than the memory, and the temporary file of a
    // download that was cut off: replaced, never appended to.
    WriteAll(Image(0), TByteVec(Dev.Memory[0].size() * 2, 0x11));
    WriteAll(Image(1), TByteVec(100, 0x22));
    WriteAll(Image(1).string() + ".partial", TByteVec(100, 0x55));
    std::vector<int> current, total;
    // The two callbacks receive the current memory's progress and the overall progress, in
    // percent.
    DownloadFlashImages(Usb, Sizes(), Dir.string(),
                        {[&](int p) { current.push_back(p); }, [&](int p) { total.push_back(p); }});
    // The .partial file is gone, and only the two final names remain.
    EXPECT_EQ(Files(), (std::vector<std::string>{"ArcFlash0.image", "ArcFlash1.image"}));
    for (int m = 0; m < 2; ++m) {
        SCOPED_TRACE(m);
        EXPECT_EQ(fs::file_size(Image(m)), Dev.Memory[m].size());
        EXPECT_TRUE(ReadAll(Image(m)) == Dev.Memory[m]);
    }
    // Overall progress moves once per finished memory.
    EXPECT_EQ(total, (std::vector<int>{50, 100}));
    ASSERT_FALSE(current.empty());
    EXPECT_EQ(current.front(), 0);
    EXPECT_EQ(current.back(), 100);
    // Only the first half of the current readings is required to be in order.
    EXPECT_TRUE(std::is_sorted(current.begin(), current.begin() + long(current.size() / 2)));
    // Memory 0 first, each from address 0, nothing written to the device.
    ASSERT_FALSE(Dev.CommandLog.empty());
    // Reading starts at memory 0, address 0, and finishes in memory 1.
    EXPECT_EQ(Dev.CommandLog.front().MemID, 0);
    EXPECT_EQ(Dev.CommandLog.front().Addr, 0u);
    EXPECT_EQ(Dev.CommandLog.back().MemID, 1);
    for (const TCmdHeader& h : Dev.CommandLog)
        EXPECT_EQ(h.Cmd, CmdReadMem);
}

TEST_F(FlashImages, AFailedReadLeavesEarlierImagesAsTheyWereAndNoPartialFile) {
    // Memory 0 takes the first 42 transfers (21 pieces, a header and an answer each).
    struct {
        const char* Name;
        TSimFaultKind Kind;
        uint64_t Transfer;
        bool EarlierImages;
    } cases[] = {
        {"unplug in memory 1", TSimFaultKind::Unplug, 60, false},
        {"unplug in memory 1 over earlier images", TSimFaultKind::Unplug, 60, true},
        {"timeout in memory 0", TSimFaultKind::Timeout, 10, true},
        {"short answer at the last piece", TSimFaultKind::ShortAnswer, 84, false},
    };
    TByteVec earlier0(1000, 0x33), earlier1(2000, 0x44);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from an empty folder.
        for (const auto& e : fs::directory_iterator(Dir))
            fs::remove(e.path());
        if (c.EarlierImages) {
            WriteAll(Image(0), earlier0);
            WriteAll(Image(1), earlier1);
        }
        // Replugs and reconnects after an earlier case's unplug.
        Dev.Settings.Plugged = true;
        Usb.CheckConnection();
        // The fault number is counted from the current transfer count, so earlier cases' transfers
        // do not shift it.
        Dev.Faults = {{c.Kind, Dev.TransferCount() + c.Transfer}};
        EXPECT_THROW(DownloadFlashImages(Usb, Sizes(), Dir.string()), TDeviceError);
        // Earlier images stay byte for byte even when memory 0 was already read in full, as with
        // the unplug at 60, past its 42 transfers.
        if (c.EarlierImages) {
            EXPECT_EQ(Files(), (std::vector<std::string>{"ArcFlash0.image", "ArcFlash1.image"}));
            EXPECT_TRUE(ReadAll(Image(0)) == earlier0);
            EXPECT_TRUE(ReadAll(Image(1)) == earlier1);
        } else {
            // Without earlier images no file is left at all, not even a .partial one.
            EXPECT_EQ(Files(), std::vector<std::string>{});
        }
    }
}

TEST_F(FlashImages, AFileThatCannotBeWrittenIsReportedAndLeavesNoImage) {
    // A folder where the temporary file of memory 1 would go.
    fs::create_directories(Image(1).string() + ".partial");
    try {
        DownloadFlashImages(Usb, Sizes(), Dir.string());
        FAIL() << "reported success";
    } catch (const TKestaError& e) {
        EXPECT_EQ(e.Message.Id, "IDS_ImageWriteFailed");
    }
    // Memory 0, already read, leaves no image either, so images appear only as a pair.
    EXPECT_FALSE(fs::exists(Image(0)));
    EXPECT_FALSE(fs::exists(Image(0).string() + ".partial"));
    EXPECT_FALSE(fs::exists(Image(1)));
}

TEST_F(FlashImages, RefusedBeforeTheDeviceIsRead) {
    struct {
        const char* Name;
        std::string Folder;
        std::array<uint32_t, 2> Sizes;
        const char* Id;
    } cases[] = {
        {"empty folder", "", Sizes(), "IDS_ImageFolderEmpty"},
        {"missing folder", (Dir / "missing").string(), Sizes(), "IDS_ImageFolderMissing"},
        {"a file, not a folder", Image(0).string(), Sizes(), "IDS_ImageFolderMissing"},
        {"memory 0 without size", Dir.string(), {0, Sizes()[1]}, "IDS_ImageSizeInvalid"},
        {"memory 1 beyond any detector",
         Dir.string(),
         {Sizes()[0], MaxImageBytes + 1},
         "IDS_ImageSizeInvalid"},
    };
    // An existing image that every refusal must leave untouched.
    WriteAll(Image(0), TByteVec(10, 1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            DownloadFlashImages(Usb, c.Sizes, c.Folder);
            ADD_FAILURE() << "accepted";
        } catch (const TKestaError& e) {
            EXPECT_EQ(e.Message.Id, c.Id);
        }
        // An empty command log shows the refusal came before any read.
        EXPECT_TRUE(Dev.CommandLog.empty());
        EXPECT_EQ(Files(), std::vector<std::string>{"ArcFlash0.image"});
    }
    // The largest size taken is still taken.
    EXPECT_NO_THROW(CheckFlashImageTarget({1, MaxImageBytes}, Dir.string()));
}

} // namespace
