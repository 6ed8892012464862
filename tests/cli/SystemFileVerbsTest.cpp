// kestactl build-fpga and extract-ldr as a service script runs them (no detector involved), and
// flash-fpga and flash-program on a simulated detector.
#include "RunCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Whole file as bytes; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SystemFileVerbs : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per process, emptied first; each Run's Bases folder also lives inside it.
        Out = fs::temp_directory_path() / ("kesta-cli-sysfiles-" + std::to_string(getpid()));
        fs::remove_all(Out);
        fs::create_directories(Out);
    }
    void TearDown() override { fs::remove_all(Out); }

    // The register of each test in its own folder: tests running at once lock no shared database.
    TCommandRun Run(const std::string& args) const {
        // --lang en keeps the messages English for the text searches below.
        return RunCommand(std::string(KESTACTL_PATH) + " --lang en --bases " + (Out / "Bases").string() +
                          " " + args);
    }

    fs::path Out;
    const std::string Data = KESTA_TEST_DATA;
};

} // namespace

TEST_F(SystemFileVerbs, FilesMatchTheirFixtures) {
    // The loader taken from the system package must match the stored loader byte for byte.
    TCommandRun ldr = Run("extract-ldr " + Data + "/system.spg -o " + (Out / "loader.ldr").string());
    EXPECT_EQ(ldr.Exit, 0) << ldr.Output;
    EXPECT_EQ(ReadAll(Out / "loader.ldr"), ReadAll(Data + "/parts/loader.bin"));

    // Version 102 is packed with the rbf. The JSON reports the written size, and the result must
    // equal the stored arc fixture.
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
    // Every case writes to the same target. Out must stay empty after each case, so neither the
    // target nor the Bases folder may be created.
    std::string o = " -o " + (Out / "out.bin").string();
    // A missing input file exits 1. A build-fpga without --version, one with 70000, and an
    // extract-ldr without -o are usage errors with exit 2.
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
    // The missing-input failure must name the cause as "not found".
    EXPECT_NE(Run("extract-ldr " + (Out / "missing.spg").string() + o).Output.find("not found"),
              std::string::npos);
}

TEST_F(SystemFileVerbs, FlashWritesAreFactoryWorkAndReachTheDetector) {
    std::string sim = (Out / "sim").string();
    ASSERT_EQ(Run("sim init " + sim + " --preset demo").Exit, 0);
    fs::copy_file(Data + "/parts/fpga.rbf", Out / "fpga.rbf");
    // A 700-byte loader of 'L' bytes, easy to find later in memory 0.
    std::ofstream(Out / "boot.ldr", std::ios::binary) << std::string(700, 'L');
    std::string s = "--simulator " + sim + " ";
    // Reads the simulator's backing file for memory m (0 or 1) as it stands at the moment of the
    // call.
    auto memory = [&](int m) { return ReadAll(fs::path(sim) / ("memory" + std::to_string(m) + ".bin")); };
    std::vector<uint8_t> before0 = memory(0), before1 = memory(1);

    // Without --factory both flash verbs are refused with exit 2 and a message naming --factory.
    // The memory comparisons after the loop prove nothing was written.
    for (std::string args : {"flash-fpga " + (Out / "fpga.rbf").string() + " --version 103",
                             "flash-program --id 0 " + (Out / "boot.ldr").string() + " --yes"}) {
        SCOPED_TRACE(args);
        TCommandRun refused = Run(s + args);
        EXPECT_EQ(refused.Exit, 2) << refused.Output;
        EXPECT_NE(refused.Output.find("--factory"), std::string::npos) << refused.Output;
    }
    EXPECT_EQ(memory(0), before0);
    EXPECT_EQ(memory(1), before1);

    // With --factory, the FPGA write leaves an fpga.arc beside the rbf, and info then reports
    // version 103 as "1.03".
    TCommandRun fpga = Run(s + "flash-fpga " + (Out / "fpga.rbf").string() + " --version 103 --factory");
    EXPECT_EQ(fpga.Exit, 0) << fpga.Output;
    EXPECT_NE(fpga.Output.find("FPGA version 1.03"), std::string::npos) << fpga.Output;
    EXPECT_TRUE(fs::exists(Out / "fpga.arc"));
    TCommandRun info = Run(s + "--json info");
    EXPECT_NE(info.Output.find("1.03"), std::string::npos) << info.Output;

    TCommandRun ldr = Run(s + "flash-program --id 0 " + (Out / "boot.ldr").string() + " --yes --factory");
    EXPECT_EQ(ldr.Exit, 0) << ldr.Output;
    std::vector<uint8_t> m0 = memory(0);
    // Program id 0 lands at offset 0x10000 of memory 0. All 700 'L' bytes must be there.
    EXPECT_EQ(std::vector<uint8_t>(m0.begin() + 0x10000, m0.begin() + 0x10000 + 700),
              std::vector<uint8_t>(700, 'L'));
}

// Under Russian every line a write prints is Russian; a damaged package is named as the file at
// fault, not as damaged detector memory.
TEST_F(SystemFileVerbs, LinesFollowTheLanguageAndADamagedPackageIsTheFilesFault) {
    std::string sim = (Out / "sim").string();
    ASSERT_EQ(Run("sim init " + sim + " --preset demo").Exit, 0);
    fs::copy_file(Data + "/parts/fpga.rbf", Out / "fpga.rbf");
    std::vector<uint8_t> package = ReadAll(Data + "/system.spg");
    // Only the first 600 bytes of the package: a cut file for extract-ldr to fail on.
    std::ofstream(Out / "cut.spg", std::ios::binary)
        .write(reinterpret_cast<const char*>(package.data()), 600);
    const std::string ru = std::string(KESTACTL_PATH) + " --lang ru --bases " + (Out / "Bases").string() +
                           " --simulator " + sim + " ";
    // For each case, Shown must appear in the output and NotShown must not. The English line is
    // absent under Russian, and the cut package is named by its path rather than reported as
    // damaged detector memory.
    const struct {
        std::string Command;
        int Exit;
        std::string Shown;
        std::string NotShown;
    } cases[] = {
        {"flash-fpga " + (Out / "fpga.rbf").string() + " --version 103 --factory", 0,
         "Прошивка FPGA записана в прибор. Прибор сообщает версию FPGA 1.03.", "FPGA image written"},
        {"install " + Data + "/impedance-106.pkg --yes", 0, "Программ: ", "Programs: "},
        {"extract-ldr " + (Out / "cut.spg").string() + " -o " + (Out / "cut.ldr").string(), 1,
         (Out / "cut.spg").string(), "Память прибора повреждена"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Command);
        TCommandRun r = RunCommand(ru + c.Command);
        EXPECT_EQ(r.Exit, c.Exit) << r.Output;
        EXPECT_NE(r.Output.find(c.Shown), std::string::npos) << r.Output;
        EXPECT_EQ(r.Output.find(c.NotShown), std::string::npos) << r.Output;
    }
    // The failed extraction left no loader file behind.
    EXPECT_FALSE(fs::exists(Out / "cut.ldr"));

    // A detector with a system program and no FPGA image: info says so, with the way out.
    std::string bare = (Out / "bare").string();
    // The "system" preset gives a detector with a system program but no FPGA image.
    ASSERT_EQ(Run("sim init " + bare + " --preset system").Exit, 0);
    TCommandRun info = RunCommand(std::string(KESTACTL_PATH) + " --lang ru --bases " +
                                  (Out / "Bases").string() + " --simulator " + bare + " info");
    EXPECT_NE(info.Output.find("В памяти прибора нет образа FPGA"), std::string::npos) << info.Output;
    // The JSON field names are checked through the English Run, which also carries --lang en.
    TCommandRun json = Run("--simulator " + bare + " --json info");
    EXPECT_NE(json.Output.find("\"fpgaImagePresent\":false"), std::string::npos) << json.Output;
    EXPECT_NE(json.Output.find("\"systemRecordWhole\":true"), std::string::npos) << json.Output;
}
