// kestactl update-system and flash-system on a simulated detector, as service and production
// scripts run them.
#include "LittleEndian.h"
#include "SimChain.h"
#include "SimStore.h"

#include "RunCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

// The system version's offset in memory 0 is 256 + 8 + 8 + 4 = 276; it is read as a 16-bit value
// with GetU16.
constexpr size_t SystemVersionAt = 256 + 8 + 8 + 4; // item 0 comes first in the system record

// The setup matches CliVerbs, but under a "kesta-cli-fm-<pid>" prefix, so these tests never meet
// CliVerbs' folders either.
class FileManagerVerbs : public ::testing::Test {
protected:
    void SetUp() override {
        Dir =
            (std::filesystem::temp_directory_path() / ("kesta-cli-fm-" + std::to_string(getpid()))).string();
        std::string error;
        ASSERT_TRUE(InitSimFolder(Dir, "demo", error)) << error;
    }
    void TearDown() override {
        std::filesystem::remove_all(Dir);
        std::filesystem::remove_all(Dir + "-bases");
        std::filesystem::remove_all(Dir + "-home");
    }

    // --lang en is always passed, so the English messages searched below are the ones printed.
    TCommandRun Run(const std::string& args) {
        // The register, backups and operation journal in folders of this test alone: tests running
        // at once share no database and no journal.
        return RunCommand(std::string(KESTACTL_PATH) + " --lang en --simulator " + Dir + " --bases " + Dir +
                          "-bases --backup-dir " + Dir + "-home/backups " + args);
    }
    // The saved state is reloaded; a failed load is recorded as a test failure, and the pointer
    // returned is then null.
    std::unique_ptr<TSimDevice> Device() {
        std::string error;
        auto device = LoadSimDevice(Dir, error);
        EXPECT_TRUE(device) << error;
        return device;
    }

    std::string Dir;
    const std::string Data = KESTA_TEST_DATA;
};

} // namespace

TEST_F(FileManagerVerbs, UpdateSystemWritesOnceThenRefusesTheSameVersion) {
    TCommandRun r = Run("update-system " + Data + "/system.spg --yes");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("file manager was written"), std::string::npos) << r.Output;
    auto device = Device();
    // After the write, memory 0 holds system version 114 at SystemVersionAt and 304 in the 32-bit
    // word at offset 4.
    EXPECT_EQ(GetU16(device->Memory[0].data() + SystemVersionAt), 114);
    EXPECT_EQ(GetU32(device->Memory[0].data() + 4), 304u);
    const auto memory1 = device->Memory[1];

    // The same package a second time gives exit 1 with "is already installed", and memory 1 stays
    // as the first write left it.
    TCommandRun again = Run("update-system " + Data + "/system.spg --yes");
    EXPECT_EQ(again.Exit, 1) << again.Output;
    EXPECT_NE(again.Output.find("is already installed"), std::string::npos) << again.Output;
    EXPECT_TRUE(Device()->Memory[1] == memory1);

    // A missing package path and an unknown option are both usage errors.
    EXPECT_EQ(Run("update-system").Exit, 2);
    EXPECT_EQ(Run("update-system " + Data + "/system.spg --keep").Exit, 2);
}

TEST_F(FileManagerVerbs, FlashSystemNeedsFactoryWorkAndWritesAWholeSystem) {
    const std::string package = Data + "/system.spg";
    // Each entry is the tail of the command line; the empty one stands for full valid values
    // without --factory, so every case lacks one thing or carries one bad value.
    const char* refused[] = {
        "",                                             // no --factory
        " --factory --serial 5 --date 1 2 2020",        // no --hw
        " --factory --serial x --date 1 2 2020 --hw 1", // not a number
        " --factory --serial 5 --date 1 13 2020 --hw 1",
        " --factory --serial 5 --date 1 2 2020 --hw 1000",
    };
    const auto before = Device();
    for (const char* extra : refused) {
        std::string args = std::string("flash-system ") + package +
                           (std::string(extra).empty() ? " --serial 5 --date 1 2 2020 --hw 1" : extra);
        TCommandRun r = Run(args);
        EXPECT_EQ(r.Exit, 2) << args << ": " << r.Output;
    }
    // Neither memory changed, so every refusal came before a write.
    EXPECT_TRUE(Device()->Memory[0] == before->Memory[0]);
    EXPECT_TRUE(Device()->Memory[1] == before->Memory[1]);

    TCommandRun r =
        Run("--json flash-system " + package + " --serial 321 --date 3 4 2021 --hw 205 --factory");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("\"loader-data-address\":304"), std::string::npos) << r.Output;
    auto device = Device();
    // Serial 321 lands at 0x0A, the same field set-serial writes.
    EXPECT_EQ(GetU32(device->Memory[0].data() + 0x0A), 321u);
    // The geometry kept; the FPGA field shows the package's image after the detector's restart.
    EXPECT_TRUE(std::equal(before->Memory[0].begin() + 0x16, before->Memory[0].begin() + 0x1E,
                           device->Memory[0].begin() + 0x16));
    EXPECT_TRUE(std::equal(before->Memory[0].begin() + 0x22, before->Memory[0].begin() + 0x2E,
                           device->Memory[0].begin() + 0x22));
    // The word at 0x1E now reads 114.
    EXPECT_EQ(GetU32(device->Memory[0].data() + 0x1E), 114u);
    // Memory 1, walked as a whole, holds a two-record chain starting at address 0, and list can
    // read it.
    TSimChain chain = SimWalkChain(device->Memory[1], 0, uint32_t(device->Memory[1].size()));
    ASSERT_EQ(chain.Records.size(), 2u);
    EXPECT_EQ(chain.Records[0].Address, 0u);
    TCommandRun list = Run("list");
    EXPECT_EQ(list.Exit, 0) << list.Output;

    TCommandRun missing =
        Run("flash-system " + Data + "/none.spg --serial 1 --date 1 1 2020 --hw 1 --factory");
    // A missing package gives exit 1, not 2, and the message names the file.
    EXPECT_EQ(missing.Exit, 1) << missing.Output;
    EXPECT_NE(missing.Output.find("none.spg"), std::string::npos) << missing.Output;
}
