// kestactl build-fpga and extract-ldr as a service script runs them: no detector involved.
#include "RunCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SystemFileVerbs : public ::testing::Test {
protected:
    void SetUp() override {
        Out = fs::temp_directory_path() / ("kesta-cli-sysfiles-" + std::to_string(getpid()));
        fs::remove_all(Out);
        fs::create_directories(Out);
    }
    void TearDown() override { fs::remove_all(Out); }

    static TCommandRun Run(const std::string& args) {
        return RunCommand(std::string(KESTACTL_PATH) + " --lang en " + args);
    }

    fs::path Out;
    const std::string Data = KESTA_TEST_DATA;
};

} // namespace

TEST_F(SystemFileVerbs, FilesMatchTheirFixtures) {
    TCommandRun ldr = Run("extract-ldr " + Data + "/system.spg -o " + (Out / "loader.ldr").string());
    EXPECT_EQ(ldr.Exit, 0) << ldr.Output;
    EXPECT_EQ(ReadAll(Out / "loader.ldr"), ReadAll(Data + "/parts/loader.bin"));

    TCommandRun arc =
        Run("--json build-fpga " + Data + "/parts/fpga.rbf --version 102 -o " + (Out / "fpga.arc").string());
    EXPECT_EQ(arc.Exit, 0) << arc.Output;
    EXPECT_NE(arc.Output.find("\"bytes\":3334"), std::string::npos) << arc.Output;
    EXPECT_EQ(ReadAll(Out / "fpga.arc"), ReadAll(Data + "/fpga-102.arc"));
}

TEST_F(SystemFileVerbs, FailuresWriteNothing) {
    struct TCase {
        std::string Args;
        int Exit;
    };
    std::string o = " -o " + (Out / "out.bin").string();
    std::vector<TCase> cases = {
        {"extract-ldr " + (Out / "missing.spg").string() + o, 1},
        {"build-fpga " + (Out / "missing.rbf").string() + " --version 100" + o, 1},
        {"build-fpga " + Data + "/parts/fpga.rbf" + o, 2},
        {"build-fpga " + Data + "/parts/fpga.rbf --version 70000" + o, 2},
        {"extract-ldr " + Data + "/system.spg", 2},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Args);
        TCommandRun r = Run(c.Args);
        EXPECT_EQ(r.Exit, c.Exit) << r.Output;
        EXPECT_TRUE(fs::is_empty(Out));
    }
    EXPECT_NE(Run("extract-ldr " + (Out / "missing.spg").string() + o).Output.find("not found"),
              std::string::npos);
}
