// kestactl updates and update-all on the simulated demo detector, as a service script runs them.
#include "RunCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh folder under the temp directory, named with the process id so parallel
// test processes stay apart. The folder holds a package shelf and a simulator set up with the demo
// preset, and every command the test runs points the tool at that simulator and at a backup folder
// beside it.
class UpdateVerbs : public ::testing::Test {
protected:
    void SetUp() override {
        Out = fs::temp_directory_path() / ("kesta-cli-updates-" + std::to_string(getpid()));
        // Leftovers from an earlier crashed run with the same id are removed before the shelf is
        // made, so no stale package or backup is counted.
        fs::remove_all(Out);
        fs::create_directories(Out / "shelf");
        // An ASSERT in SetUp ends the test before its body runs when the simulator cannot be
        // initialised.
        ASSERT_EQ(Run("sim init " + (Out / "sim").string() + " --preset demo").Exit, 0);
    }
    void TearDown() override { fs::remove_all(Out); }

    // The language is fixed to English so the expected messages match. The global options come
    // first and the test's arguments are appended as given, so a test can put options such as
    // --json before the verb.
    TCommandRun Run(const std::string& args) const {
        return RunCommand(std::string(KESTACTL_PATH) + " --lang en --backup-dir " +
                          (Out / "backups").string() + " --simulator " + (Out / "sim").string() + " " + args);
    }

    // Copies a test data file onto the shelf and returns the full path, which the tool's output
    // quotes back. With default options copy_file reports an error if the file is already on the
    // shelf.
    std::string Put(const std::string& file) {
        fs::copy_file(Data + "/" + file, Out / "shelf" / file);
        return (Out / "shelf" / file).string();
    }

    std::string Shelf() const { return (Out / "shelf").string(); }

    fs::path Out;
    const std::string Data = KESTA_TEST_DATA;
};

} // namespace

// The shelf holds an impedance package at 1.06, one at 1.00, an eddy package and a 7-byte junk
// file. Only the 1.06 package is expected as an update over the installed 1.05, and the junk file
// is listed separately as invalid with its size as the reason.
TEST_F(UpdateVerbs, UpdatesListsTheNewerPackageAndTheBrokenOne) {
    std::string newer = Put("impedance-106.pkg");
    Put("impedance-100.pkg");
    Put("eddy-110.pkg");
    // The temporary stream writes seven 0x01 bytes and is closed at the end of the statement,
    // before the tool reads the shelf.
    std::ofstream(Out / "shelf" / "broken.spg", std::ios::binary) << std::string(7, '\x01');

    TCommandRun r = Run("--json updates " + Shelf());
    ASSERT_EQ(r.Exit, 0) << r.Output;
    std::string broken = (Out / "shelf" / "broken.spg").string();
    // The JSON is compared whole, so any extra entry, such as the older impedance or the eddy
    // package, would fail the test.
    EXPECT_EQ(r.Output, "{\"updates\":[{\"id\":32,\"name\":\"Impedance flaw detector\","
                        "\"installed\":\"1.05\",\"version\":\"1.06\",\"file\":\"" +
                            newer + "\"}],\"invalid\":[{\"file\":\"" + broken +
                            "\",\"reason\":\"file of 7 bytes\"}]}\n");

    // Plain-text mode reports the same scan: one update counted and the damaged file named by its
    // full path.
    TCommandRun text = Run("updates " + Shelf());
    EXPECT_EQ(text.Exit, 0);
    EXPECT_NE(text.Output.find("1 update available"), std::string::npos) << text.Output;
    EXPECT_NE(text.Output.find("Not a package or damaged: " + broken), std::string::npos) << text.Output;
}

// With --yes both offered packages are installed without a prompt, and a backup of the removed
// records is written. A rescan of the same shelf must then find nothing, and a later update-all
// without --yes must still exit 0 when nothing is offered.
TEST_F(UpdateVerbs, UpdateAllInstallsWhatIsOfferedAndThenNothingIsLeft) {
    Put("impedance-106.pkg");
    Put("system.spg");
    TCommandRun r = Run("update-all " + Shelf() + " --yes");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("Updated: 2, failed: 0, skipped: 0"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("Backup of the removed records: " + (Out / "backups").string()),
              std::string::npos)
        << r.Output;

    TCommandRun again = Run("--json updates " + Shelf());
    EXPECT_EQ(again.Output, "{\"updates\":[],\"invalid\":[]}\n");
    TCommandRun list = Run("--json list");
    // The installed record is looked up by its id and the name that list prints, then its version
    // is checked separately.
    EXPECT_NE(list.Output.find("\"id\":32,\"name\":\"Дефектоскоп импедансный\""), std::string::npos);
    EXPECT_NE(list.Output.find("\"version\":\"1.06\""), std::string::npos) << list.Output;

    TCommandRun nothing = Run("update-all " + Shelf());
    EXPECT_EQ(nothing.Exit, 0) << "nothing to do is no failure";
    EXPECT_NE(nothing.Output.find("No updates available"), std::string::npos) << nothing.Output;
}

// Usage errors are expected to exit with 2, and a failed read or a declined prompt with 1. After
// all eight cases the installed version must still be 1.05 and no backup folder may exist, which
// shows that none of the refusals started an install.
TEST_F(UpdateVerbs, RefusalsChangeNothing) {
    Put("impedance-106.pkg");
    struct TCase {
        std::string Args;
        int Exit;
        std::string Says;
    };
    const TCase cases[] = {
        {"updates", 2, "one package folder"},
        {"updates " + Shelf() + " --bogus", 2, "one package folder"},
        {"update-all", 2, "one package folder"},
        {"update-all " + Shelf() + " --keep-data --no-keep-data", 2, "exclude each other"},
        {"update-all " + Shelf() + " --yes --yes", 2, "given twice"},
        {"update-all " + Shelf() + " --yes=1", 2, "takes no value"},
        {"updates " + (Out / "missing").string(), 1, "cannot read the package folder"},
        // Declined at the prompt (no answer on stdin).
        {"update-all " + Shelf() + " </dev/null", 1, "Install the updates (1) one after the other?"},
    };
    // Each case checks both the exit code and a fragment of the message, and prints the arguments
    // on failure so the failing case can be identified.
    for (const TCase& c : cases) {
        TCommandRun r = Run(c.Args);
        EXPECT_EQ(r.Exit, c.Exit) << c.Args << "\n" << r.Output;
        EXPECT_NE(r.Output.find(c.Says), std::string::npos) << c.Args << "\n" << r.Output;
    }
    EXPECT_NE(Run("--json list").Output.find("\"version\":\"1.05\""), std::string::npos)
        << "nothing was written";
    EXPECT_FALSE(fs::exists(Out / "backups"));
}

// For each flag the update is run on a freshly reset simulator and then synced into an empty bases
// folder. The first "added" count after the Impedance2 table shows whether the inspection results
// came along: 6 rows by default and with --keep-data, 0 with --no-keep-data.
TEST_F(UpdateVerbs, TheInspectionResultsGoAlongUnlessNoKeepDataIsGiven) {
    Put("impedance-106.pkg");
    struct TCase {
        std::string Flag;
        std::string ImpedanceRows; // what a sync then finds in the updated program's archive
    };
    const TCase cases[] = {
        {"", "\"added\":6"}, {"--keep-data", "\"added\":6"}, {"--no-keep-data", "\"added\":0"}};
    for (const TCase& c : cases) {
        // The simulator is re-initialised every round because the previous round has already
        // installed 1.06.
        ASSERT_EQ(Run("sim init " + (Out / "sim").string() + " --preset demo").Exit, 0);
        // The bases folder is emptied so that the sync counts every row as added rather than as
        // already present.
        fs::remove_all(Out / "bases");
        TCommandRun r = Run("update-all " + Shelf() + " --yes " + c.Flag);
        ASSERT_EQ(r.Exit, 0) << c.Flag << "\n" << r.Output;
        TCommandRun sync = Run("--json --bases " + (Out / "bases").string() + " sync --yes");
        size_t table = sync.Output.find("\"table\":\"Impedance2\"");
        ASSERT_NE(table, std::string::npos) << sync.Output;
        // The expected text must start exactly where the first "added" after the table begins. If
        // the expected count is missing, find returns npos and the two positions differ.
        EXPECT_EQ(sync.Output.find(c.ImpedanceRows, table), sync.Output.find("\"added\":", table))
            << c.Flag << "\n"
            << sync.Output;
    }
}
