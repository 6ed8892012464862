// kestactl list and the identity writes, as a production script runs them.
#include "LittleEndian.h"
#include "SimChain.h"
#include "SimStore.h"

#include "CommaLocale.h"
#include "RunCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

class CliVerbs : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name ends in this process's id, and Bases() and Home() add suffixes to it, so
        // test processes running at once never share a simulator, a register or a journal.
        Dir = (std::filesystem::temp_directory_path() / ("kesta-cli-" + std::to_string(getpid()))).string();
        std::string error;
        // The demo preset is the starting state the tests below rely on, such as serial 42 in
        // memory 0 at offset 0x0A.
        ASSERT_TRUE(InitSimFolder(Dir, "demo", error)) << error;
    }
    // All three folders are removed, even when a test never opened the register or made a backup,
    // so the next run starts from a fresh demo.
    void TearDown() override {
        std::filesystem::remove_all(Dir);
        std::filesystem::remove_all(Bases());
        std::filesystem::remove_all(Home());
    }

    // Each test keeps its register apart: tests running at once must not lock one database.
    std::string Bases() const { return Dir + "-bases"; }
    // And its backups and operation journal, which go beside the backups folder.
    std::string Home() const { return Dir + "-home"; }
    // These locations come before every verb that Run passes; backups go to Home()/backups, so the
    // journal kept beside them also lands under Home() and is removed with it.
    std::string Places() const {
        return " --simulator " + Dir + " --bases " + Bases() + " --backup-dir " + Home() + "/backups";
    }
    // The command line is the built kestactl path, then Places(), then the verb; the tests search
    // the result's exit code and captured output.
    TCommandRun Run(const std::string& args) {
        return RunCommand(std::string(KESTACTL_PATH) + Places() + " " + args);
    }

    // Each call reloads the device from the folder, so it reads what the last kestactl run saved,
    // and returns the 32-bit value that GetU32 takes at that offset of memory 0; the tests read
    // the serial at 0x0A, the hardware version at 0x32 and the loader version at 0x12.
    uint32_t Stored(size_t offset) {
        std::string error;
        auto device = LoadSimDevice(Dir, error);
        return GetU32(device->Memory[0].data() + offset);
    }

    std::string Dir;
};

} // namespace

// One list is read three ways: the Russian and English texts must each appear with no Russian
// leaking into the English, and the JSON form must open with the programs array whose first entry
// is number 1.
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

// A record Length damaged so that the chain ends on the 0xFF bytes of an archive record's room,
// longer (the removed program's record reaching into its archive) or shorter (that archive's
// own Length): the memory read as a whole, shorter chain would take the next install over live
// records. Every verb says the chain is broken, fails, and leaves memory 1 as it was.
TEST_F(CliVerbs, ADamagedRecordLengthIsReportedAndNothingIsWritten) {
    std::string error;
    // This pristine copy of memory 1 is where each case starts, so the two damages never add up.
    const std::vector<uint8_t> demo = LoadSimDevice(Dir, error)->Memory[1];
    // Walking the intact chain gives the addresses and Lengths to damage; the asserts pin the
    // layout the cases need: record 1 is a removed program and record 2 is its archive.
    const TSimChain walk = SimWalkChain(demo, 0, uint32_t(demo.size()));
    ASSERT_GE(walk.Records.size(), 3u);
    ASSERT_FALSE(walk.Records[1].Live()) << "the replaced impedance program";
    ASSERT_EQ(walk.Records[2].Kind, 1) << "its archive, with room left erased";
    // Each case names the record to damage and the Length written there: the removed record's own
    // Length plus 0xFF, or the archive's Length cut to 0x1000.
    struct {
        const char* Name;
        uint32_t Address;
        uint32_t Length;
    } cases[] = {
        {"longer", walk.Records[1].Address, walk.Records[1].Length + 0xFF},
        {"shorter", walk.Records[2].Address, 0x1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The device is reloaded for each case, memory 1 is put back to the pristine copy, and
        // only then is the one Length overwritten and saved.
        std::unique_ptr<TSimDevice> device = LoadSimDevice(Dir, error);
        device->Memory[1] = demo;
        PutU32(device->Memory[1].data() + c.Address, c.Length);
        ASSERT_TRUE(SaveSimDevice(*device, Dir, error)) << error;
        // This is what the folder now holds; after every verb, memory 1 must still equal it byte
        // for byte.
        const std::vector<uint8_t> damaged = device->Memory[1];
        // install and remove carry --yes so that no question stops them; they would go on to write
        // if the broken chain were not caught first.
        for (const char* verb : {"list", "map", "install " KESTA_TEST_DATA "/impedance-106.pkg --yes",
                                 "remove --index 1 --yes"}) {
            TCommandRun r = Run(verb);
            // Exit 1 marks a failed operation, as against exit 2 for a usage error.
            EXPECT_EQ(r.Exit, 1) << verb << ": " << r.Output;
            EXPECT_NE(r.Output.find("the record chain is broken"), std::string::npos)
                << verb << ": " << r.Output;
            EXPECT_NE(r.Output.find("is damaged"), std::string::npos) << verb << ": " << r.Output;
            EXPECT_EQ(LoadSimDevice(Dir, error)->Memory[1], damaged) << verb;
        }
    }
}

// A script reads the answer from standard output; questions answered by --yes and the notes of a
// write go to standard error, where a person still sees them.
TEST_F(CliVerbs, UnderJsonStandardOutputHoldsOnlyTheAnswer) {
    // A single file takes standard error; each verb's redirection rewrites it, and it is removed
    // at the end.
    const std::string errors = Dir + "-stderr";
    // The verbs run in this order on one simulator, each starting from the memory the one before
    // it left.
    for (const char* verb : {"sync --yes", "install " KESTA_TEST_DATA "/impedance-106.pkg --yes",
                             "remove --index 1 --yes", "defrag"}) {
        SCOPED_TRACE(verb);
        // The group's own redirection keeps only kestactl's standard output in the pipe.
        TCommandRun out = RunCommand("{ " + std::string(KESTACTL_PATH) + Places() + " --json " + verb +
                                     " 2>" + errors + "; }");
        ASSERT_EQ(out.Exit, 0) << out.Output;
        ASSERT_FALSE(out.Output.empty());
        // Every line of standard output must begin with "{", so a script can read each line as a
        // JSON object.
        std::istringstream lines(out.Output);
        for (std::string line; std::getline(lines, line);)
            EXPECT_EQ(line.rfind('{', 0), 0u) << line;
        std::ifstream said(errors);
        std::string dialogue((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
        // defrag is run without --yes, so no answered question is expected among its notes.
        if (std::string(verb) != "defrag") {
            EXPECT_NE(dialogue.find("(--yes)"), std::string::npos)
                << "the question is still shown: " << dialogue;
        }
    }
    std::filesystem::remove(errors);
}

// The sim verb changes the simulated detector's state in the folder: a detector that is present
// but not ready gives exit 1, an unplugged one gives exit 3, so a script can tell the two apart.
TEST_F(CliVerbs, ListNeedsAReadyDetector) {
    ASSERT_EQ(Run("sim not-ready " + Dir).Exit, 0);
    EXPECT_EQ(Run("list").Exit, 1);
    ASSERT_EQ(Run("sim unplug " + Dir).Exit, 0);
    EXPECT_EQ(Run("list").Exit, 3);
}

// Each case must be a usage error, exit 2: no --factory, a serial that is not plain non-negative
// decimal digits, day 0, month 13, year 2064, hardware version 1000, and a date missing its year.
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
    // Both fields still hold the demo preset's values, so no refused write reached memory 0.
    EXPECT_EQ(Stored(0x0A), 42u) << "nothing was written";
    EXPECT_EQ(Stored(0x0E), 0x21500000u);
}

// Every verb reads its options from its own table: a missing value, an option given twice or one
// the verb does not know is a usage error that names it, before the detector is touched; values
// may follow "=", and "-y" stands for --yes.
TEST_F(CliVerbs, AVerbsOptionsAreReadOneWayAndAMistakeIsNamed) {
    struct TCase {
        std::string Args;
        const char* Said;
    } refused[] = {
        {"flash-fpga f.rbf --factory --version", "--version needs a value (N)"},
        {"flash-fpga f.rbf --version 1 --version=2 --factory", "--version is given twice"},
        {"flash-fpga f.rbf --verison 5 --factory", "unknown option --verison"},
        {"flash-fpga f.rbf -y --yes --factory", "--yes is given twice"},
        {"flash-program --id=70000 f.ldr --factory", "the program id is a number from 0 to 65535"},
        {"flash-system p.spg --serial 1 --date 1 2 --hw 3 --factory", "--date needs 3 values (D M Y)"},
        {"flash-system p.spg --serial 1 --date=1.2.2010 --hw 3 --factory", "--date needs 3 values (D M Y)"},
        {"check-pkg --page", "--page needs a value (N)"},
        {"check-pkg a.pkg b.pkg", "check-pkg takes one file"},
        {"pack m.txt -o", "-o needs a value (FILE)"},
        {"build-fpga f.rbf --version 1 -o a.arc --factory", "unknown option --factory"},
        {"read-mem 1 0 16 -x", "unknown option -x"},
        {"extract-ldr p.spg -o a -o b", "-o is given twice"},
        {"install a.pkg --keep-data --no-keep-data", "--keep-data and --no-keep-data exclude each other"},
        {"install a.pkg --keep", "unknown option --keep"},
        {"remove --index", "--index needs a value (N)"},
        {"restore a.kbak --yes=no", "--yes takes no value"},
        {"conclude --program impedance --row 1 --yes Fit", "unknown option --yes"},
        {"delete-row --program impedance --row=1 --colour red", "unknown option --colour"},
        {"import-paradox A.DB --program", "--program needs a value (NAME)"},
        {"report --program impedance --row 1 -o a.pdf -o b.pdf", "-o is given twice"},
        {"sync -y --yes", "--yes is given twice"},
        {"set-serial 5 --factory --factory", "--factory is given twice"},
        {"screenshot -o", "-o needs a value (FILE)"},
        {"list --englsh", "unknown option --englsh"},
    };
    // Each call rereads memory 1 from the folder, so before and after compare what kestactl
    // actually saved.
    auto programs = [&] {
        std::string error;
        return LoadSimDevice(Dir, error)->Memory[1];
    };
    const auto before = programs();
    for (const TCase& c : refused) {
        TCommandRun r = Run(c.Args);
        // Every mistake exits with 2, and its message names the option or value at fault.
        EXPECT_EQ(r.Exit, 2) << c.Args << ": " << r.Output;
        EXPECT_NE(r.Output.find(c.Said), std::string::npos) << c.Args << ": " << r.Output;
    }
    // Several cases would write if accepted (flash, install, remove, sync), so an unchanged memory
    // 1 shows each was refused before the detector was touched.
    EXPECT_TRUE(programs() == before) << "memory 1 changed";
    // These are the accepted forms: a value after "=", and -y standing for --yes next to another
    // option.
    TCommandRun page = Run("check-pkg --page=512 " KESTA_TEST_DATA "/impedance-100.pkg");
    EXPECT_EQ(page.Exit, 0) << page.Output;
    TCommandRun yes = Run("install " KESTA_TEST_DATA "/impedance-106.pkg -y --keep-data");
    EXPECT_EQ(yes.Exit, 0) << yes.Output;
}

TEST_F(CliVerbs, IdentityWritesReachTheDetector) {
    EXPECT_EQ(Run("set-serial 123 --factory").Exit, 0);
    // --factory given before the verb is refused with exit 2, so one confirmation cannot cover
    // every verb.
    EXPECT_EQ(Run("--factory set-serial 7").Exit, 2) << "the confirmation belongs to the verb";
    EXPECT_EQ(Run("set-date 9 6 2008 --factory").Exit, 0);
    EXPECT_EQ(Run("set-hw 250 --factory").Exit, 0);
    EXPECT_EQ(Stored(0x0A), 123u);
    // The date word equals the value the refused test finds in the demo preset, so set-date 9 6
    // 2008 writes that same word.
    EXPECT_EQ(Stored(0x0E), 0x21500000u);
    EXPECT_EQ(Stored(0x32), 250u) << "the hardware version field";
    // set-hw writes only the hardware field at 0x32; the loader version at 0x12 keeps 113.
    EXPECT_EQ(Stored(0x12), 113u) << "the loader version stays the loader's";
    TCommandRun info = Run("info");
    // info shows the serial padded to five digits, so 123 appears as 00123.
    EXPECT_NE(info.Output.find("00123"), std::string::npos) << info.Output;
    EXPECT_NE(info.Output.find("Hardware version:  250"), std::string::npos) << info.Output;
}

TEST_F(CliVerbs, GlobalOptionsMayFollowTheVerb) {
    const std::string k = KESTACTL_PATH;
    // check-pkg reads only a package file, so it runs with no simulator or register options, and a
    // --json placed last still gives JSON.
    TCommandRun check = RunCommand(k + " check-pkg " KESTA_TEST_DATA "/impedance-100.pkg --json");
    ASSERT_EQ(check.Exit, 0) << check.Output;
    EXPECT_EQ(check.Output.rfind("{\"file\":", 0), 0u) << check.Output;
    TCommandRun list = RunCommand(k + " list --lang en --simulator " + Dir + " --json --bases " + Bases());
    ASSERT_EQ(list.Exit, 0) << list.Output;
    EXPECT_EQ(list.Output.rfind("{\"programs\":[", 0), 0u) << list.Output;
    // A --simulator at the end with no folder is a usage error that names the option.
    TCommandRun missing = RunCommand(k + " list --simulator");
    EXPECT_EQ(missing.Exit, 2) << missing.Output;
    EXPECT_NE(missing.Output.find("--simulator needs a folder"), std::string::npos) << missing.Output;
}

TEST_F(CliVerbs, FiguresKeepTheDecimalPointUnderACommaLocale) {
    TCommaLocale locale;
    // Enter reports whether a locale with a decimal comma can be set up here; the test is skipped
    // when it cannot.
    if (!locale.Enter())
        GTEST_SKIP() << "no locale with a decimal comma can be made here";
    // Leaving at once keeps this test process out of the comma locale; Environment() gives a
    // prefix that puts only the commands below under it.
    locale.Leave(); // only kestactl runs under it
    const std::string env = locale.Environment();
    // printf under the prefix must print 1,5, which proves the prefix really gives a decimal
    // comma; without it, the checks below would pass without testing anything.
    ASSERT_EQ(RunCommand(env + "/usr/bin/printf %.1f 1.5").Output, "1,5")
        << "kestactl must meet a decimal comma";
    struct TCase {
        const char* Args;
        std::vector<const char*> Shown;
    } cases[] = {
        {"--json info", {"\"loaderVersion\":\"1.13\"", "\"fpgaVersion\":\"1.02\""}},
        {"--json list", {"\"version\":\"1.10\"", "\"sizeKB\":\"99.8\""}},
        {"--lang ru list", {"8192.0", "99.8", "1.05"}},
        {"info", {"1.13", "8192.0"}},
    };
    // Every figure, in JSON and in text and in both languages, must be written with a point.
    for (const TCase& c : cases) {
        TCommandRun r =
            RunCommand(env + KESTACTL_PATH " --simulator " + Dir + " --bases " + Bases() + " " + c.Args);
        ASSERT_EQ(r.Exit, 0) << c.Args << ": " << r.Output;
        for (const char* text : c.Shown)
            EXPECT_NE(r.Output.find(text), std::string::npos) << c.Args << ": " << r.Output;
    }
}
