// kestactl list and the identity writes, as a production script runs them.
#include "LittleEndian.h"
#include "SimStore.h"

#include "RunCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class CliVerbs : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = (std::filesystem::temp_directory_path() / ("kesta-cli-" + std::to_string(getpid()))).string();
        std::string error;
        ASSERT_TRUE(InitSimFolder(Dir, "demo", error)) << error;
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }

    TCommandRun Run(const std::string& args) {
        return RunCommand(std::string(KESTACTL_PATH) + " --simulator " + Dir + " " + args);
    }

    uint32_t Stored(size_t offset) {
        std::string error;
        auto device = LoadSimDevice(Dir, error);
        return GetU32(device->Memory[0].data() + offset);
    }

    std::string Dir;
};

} // namespace

TEST_F(CliVerbs, ListShowsTheProgramsAndFiguresWithTheWindowsTexts) {
    TCommandRun r = Run("--lang ru list");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("Вихретоковый дефектоскоп"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("Название"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("Объём памяти, кБ: 8192.0"), std::string::npos) << r.Output;
    TCommandRun english = Run("--lang en list");
    EXPECT_NE(english.Output.find("Eddy-current flaw detector"), std::string::npos) << english.Output;
    EXPECT_NE(english.Output.find("Capacity, kB:       8192.0"), std::string::npos) << english.Output;
    EXPECT_EQ(english.Output.find("Вихретоковый"), std::string::npos) << english.Output;
    TCommandRun json = Run("--json list");
    EXPECT_EQ(json.Output.rfind("{\"programs\":[{\"number\":1,", 0), 0u) << json.Output;
}

TEST_F(CliVerbs, ListNeedsAReadyDetector) {
    ASSERT_EQ(Run("sim not-ready " + Dir).Exit, 0);
    EXPECT_EQ(Run("list").Exit, 1);
    ASSERT_EQ(Run("sim unplug " + Dir).Exit, 0);
    EXPECT_EQ(Run("list").Exit, 3);
}

TEST_F(CliVerbs, IdentityWritesNeedFactoryWorkAndValidNumbers) {
    struct TCase {
        const char* Args;
        int Code;
    } refused[] = {
        {"set-serial 123", 2},
        {"set-serial 12a --factory", 2},
        {"set-serial -1 --factory", 2},
        {"set-serial 0x7B --factory", 2},
        {"set-date 0 6 2008 --factory", 2},
        {"set-date 9 13 2008 --factory", 2},
        {"set-date 9 6 2064 --factory", 2},
        {"set-hw 1000 --factory", 2},
        {"set-date 9 6 --factory", 2},
    };
    for (const TCase& c : refused) {
        TCommandRun r = Run(c.Args);
        EXPECT_EQ(r.Exit, c.Code) << c.Args << ": " << r.Output;
    }
    EXPECT_EQ(Stored(0x0A), 42u) << "nothing was written";
    EXPECT_EQ(Stored(0x0E), 0x21500000u);
}

TEST_F(CliVerbs, IdentityWritesReachTheDetector) {
    EXPECT_EQ(Run("set-serial 123 --factory").Exit, 0);
    EXPECT_EQ(Run("--factory set-serial 7").Exit, 2) << "the confirmation belongs to the verb";
    EXPECT_EQ(Run("set-date 9 6 2008 --factory").Exit, 0);
    EXPECT_EQ(Run("set-hw 250 --factory").Exit, 0);
    EXPECT_EQ(Stored(0x0A), 123u);
    EXPECT_EQ(Stored(0x0E), 0x21500000u);
    EXPECT_EQ(Stored(0x32), 250u) << "the hardware version field";
    EXPECT_EQ(Stored(0x12), 113u) << "the loader version stays the loader's";
    TCommandRun info = Run("info");
    EXPECT_NE(info.Output.find("00123"), std::string::npos) << info.Output;
    EXPECT_NE(info.Output.find("Hardware version:  250"), std::string::npos) << info.Output;
}
