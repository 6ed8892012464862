// An install, update, removal or restore cut off in the middle, as a service script meets it:
// kestactl info afterwards says what was interrupted, what the detector holds and where the
// backup is; an operation that ended on its own leaves nothing to report.
#include "SimStore.h"

#include "RunCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class InterruptedOperation : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = fs::temp_directory_path() / ("kesta-cli-journal-" + std::to_string(getpid()));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }

    // kestactl on the detector in home/sim, backups in home/backups, so journals in home.
    TCommandRun Run(const std::string& args, const std::string& home = "main") {
        return RunCommand(std::string(KESTACTL_PATH) + " --simulator " + (Dir / home / "sim").string() +
                          " --lang en --backup-dir " + (Dir / home / "backups").string() + " --bases " +
                          (Dir / home / "Bases").string() + " " + args);
    }
    TCommandRun Sim(const std::string& action) {
        return RunCommand(std::string(KESTACTL_PATH) + " sim " + action + " " +
                          (Dir / "main" / "sim").string());
    }

    // The bulk transfer that carries the data of the last memory 1 write args makes on the
    // detector as it is now, found by running it on a copy. The simulator logs one line per
    // command: a memory write takes three transfers (header, data, acknowledgement), others two.
    uint64_t LastWriteOf(const std::string& args) {
        fs::remove_all(Dir / "probe");
        fs::create_directories(Dir / "probe");
        fs::copy(Dir / "main" / "sim", Dir / "probe" / "sim", fs::copy_options::recursive);
        size_t logged = Log("probe").size();
        TCommandRun r = Run(args, "probe");
        EXPECT_EQ(r.Exit, 0) << args << ": " << r.Output;
        std::vector<std::pair<int, int>> commands = Log("probe");
        uint64_t transfers = 0, last = 0;
        for (size_t i = logged; i < commands.size(); ++i) {
            if (commands[i].first == 0 && commands[i].second == 1)
                last = transfers + 2;
            transfers += commands[i].first == 0 ? 3 : 2;
        }
        return last;
    }

    // Command and memory of every command the detector in home has logged.
    std::vector<std::pair<int, int>> Log(const std::string& home) {
        std::ifstream log(Dir / home / "sim" / "commands.log");
        std::vector<std::pair<int, int>> commands;
        int cmd, mem;
        std::string rest;
        while (log >> cmd >> mem && std::getline(log, rest))
            commands.push_back({cmd, mem});
        return commands;
    }

    std::vector<std::string> Backups() {
        std::vector<std::string> files;
        if (fs::exists(Dir / "main" / "backups"))
            for (const auto& e : fs::directory_iterator(Dir / "main" / "backups"))
                files.push_back(e.path().string());
        return files;
    }

    fs::path Dir;
};

std::string Package(const char* name) {
    return std::string(KESTA_TEST_DATA) + "/" + name;
}

} // namespace

TEST_F(InterruptedOperation, InfoReportsTheCutOffOperationWhatTheDetectorHoldsAndTheBackup) {
    const std::string update = "install " + Package("impedance-105.pkg") + " --keep-data --yes";
    const std::string removal = "remove \"Impedance flaw detector\" --yes";
    struct TCase {
        const char* What;
        bool RemoveFirst; // the restore needs a backup to restore
        std::string Command;
        const char* Fault;     // on the data of the command's last memory 1 write
        const char* Operation; // "" when nothing is left to report
        const char* Program;
        const char* HoldsNow;
    } cases[] = {
        // The new version is linked by its last write: cut off there, it is not listed, and the old
        // one is only in the backup.
        {"an update cut off by an unplug", false, update, "unplug", "update", "1.00 → 1.05", "—"},
        {"an update failing on a time-out, the detector still there", false, update, "timeout", "", "", ""},
        {"a removal cut off by an unplug", false, removal, "unplug", "remove", "1.00", "—"},
        {"a restore cut off by an unplug", true, "restore {backup}", "unplug", "restore", "1.00", "—"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        fs::remove_all(Dir / "main");
        std::string error;
        ASSERT_TRUE(InitSimFolder((Dir / "main" / "sim").string(), "system", error)) << error;
        ASSERT_EQ(Run("install " + Package("impedance-100.pkg")).Exit, 0);
        if (c.RemoveFirst) {
            ASSERT_EQ(Run(removal).Exit, 0);
        }
        std::string command = c.Command;
        std::string restored = c.RemoveFirst ? Backups().at(0) : "";
        if (size_t at = command.find("{backup}"); at != std::string::npos)
            command.replace(at, 8, restored);
        EXPECT_TRUE(Run("info").Output.find("Interrupted") == std::string::npos);

        uint64_t last = LastWriteOf(command);
        ASSERT_GT(last, 0u);
        ASSERT_EQ(RunCommand(std::string(KESTACTL_PATH) + " sim fault " + (Dir / "main" / "sim").string() +
                             " " + c.Fault + " " + std::to_string(last))
                      .Exit,
                  0);
        TCommandRun cut = Run(command);
        EXPECT_EQ(cut.Exit, 1) << cut.Output;
        ASSERT_EQ(Sim("plug").Exit, 0);

        TCommandRun info = Run("info");
        TCommandRun json = Run("--json info");
        EXPECT_EQ(info.Exit, 0);
        if (!*c.Operation) {
            EXPECT_EQ(info.Output.find("Interrupted"), std::string::npos) << info.Output;
            EXPECT_EQ(json.Output.find("\"interrupted\""), std::string::npos) << json.Output;
            continue;
        }
        std::string backup = c.RemoveFirst ? restored : (Backups().size() == 1 ? Backups()[0] : "?");
        ASSERT_TRUE(fs::is_regular_file(backup)) << backup;
        for (const std::string& text :
             {std::string("The operation “") + c.Operation +
                  "” did not finish: program «Impedance flaw detector» " + c.Program + ", started ",
              std::string("Versions of this program now on the detector: ") + c.HoldsNow + "\n",
              "Backup of the removed records: " + backup + "\n"})
            EXPECT_NE(info.Output.find(text), std::string::npos) << text << "\n---\n" << info.Output;
        for (const std::string& member :
             {std::string("\"interrupted\":{\"operation\":\"") + c.Operation + "\",\"programId\":32,",
              "\"backup\":\"" + backup + "\"",
              std::string("\"programPresent\":") + (*c.HoldsNow == '1' ? "true" : "false")})
            EXPECT_NE(json.Output.find(member), std::string::npos) << member << "\n---\n" << json.Output;
    }
}

TEST_F(InterruptedOperation, AnOperationThatEndsClearsWhatAnEarlierOneLeft) {
    std::string error;
    ASSERT_TRUE(InitSimFolder((Dir / "main" / "sim").string(), "system", error)) << error;
    ASSERT_EQ(Run("install " + Package("impedance-100.pkg")).Exit, 0);
    std::string update = "install " + Package("impedance-105.pkg") + " --keep-data --yes";
    uint64_t last = LastWriteOf(update);
    ASSERT_EQ(RunCommand(std::string(KESTACTL_PATH) + " sim fault " + (Dir / "main" / "sim").string() +
                         " unplug " + std::to_string(last))
                  .Exit,
              0);
    EXPECT_EQ(Run(update).Exit, 1);
    ASSERT_EQ(Sim("plug").Exit, 0);
    ASSERT_NE(Run("info").Output.find("Interrupted operation"), std::string::npos);
    // Refused before it writes: what was interrupted is still worth telling.
    EXPECT_EQ(Run("install " + Package("no-such-package.pkg") + " --yes").Exit, 1);
    EXPECT_NE(Run("info").Output.find("Interrupted operation"), std::string::npos);
    // The update run again goes through (its old version went to the backup, so it installs).
    EXPECT_EQ(Run(update).Exit, 0);
    TCommandRun info = Run("info");
    EXPECT_EQ(info.Output.find("Interrupted"), std::string::npos) << info.Output;
    EXPECT_FALSE(fs::exists(Dir / "main" / "operation-00042.journal"));
}
