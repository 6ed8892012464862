// kestactl run as its own process inside the testbed, reaching the detector through the system's
// libusb-0.1 like on a production line.
#include "StackTestCase.h"

#include "CmdHeader.h"
#include "SimDevice.h"
#include "SimStore.h"

#include "RunCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <sys/wait.h>

namespace {

// The register of the running test, apart from any other test's: tests running at once must not
// lock one database.
std::string Bases;

TCommandRun Kestactl(const std::string& args) {
    return RunCommand(std::string(KESTACTL_PATH) + " --bases " + Bases + " " + args);
}

class KestactlTest : public TStackTestCase {
protected:
    void SetUp() override {
        StartTestbed(true);
        ASSERT_FALSE(HasFatalFailure());
        std::string why;
        char pattern[] = "/tmp/kesta-usbstack-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        SimDir = pattern;
        Bases = SimDir + "-bases";
        ASSERT_TRUE(InitSimFolder(SimDir, "system", why)) << why;
    }
    void TearDown() override {
        TStackTestCase::TearDown();
        std::filesystem::remove_all(SimDir);
        std::filesystem::remove_all(Bases);
    }

    std::string SimDir;
};

// The same detector answers the same through the system's libusb and the built-in simulator.
TEST_F(KestactlTest, InfoOverLibusbPrintsWhatTheSimulatorPrints) {
    for (std::string verb : {"info", "--json info"}) {
        SCOPED_TRACE(verb);
        Bed->Usbfs().Requests.clear();
        TCommandRun real = Kestactl(verb);
        TCommandRun simulated = Kestactl("--simulator " + SimDir + " " + verb);
        EXPECT_EQ(real.Exit, 0) << real.Output;
        EXPECT_EQ(real.Output, simulated.Output);
        EXPECT_NE(real.Output.find("00042"), std::string::npos) << real.Output;
        // Opened on the check, released when the program ends.
        EXPECT_EQ(Bed->Usbfs().Requests, (std::vector<std::string>{"set configuration 1", "claim interface 0",
                                                                   "release interface 0"}));
    }
}

TEST_F(KestactlTest, InfoWithTheDetectorUnpluggedSaysSoWithItsExitCode) {
    Bed->Unplug();
    TCommandRun r = Kestactl("info");
    EXPECT_EQ(r.Exit, 3);
    EXPECT_EQ(r.Output, "No detector connected.\n");
}

// The detector on the bus behind a node the user may not write: the message names the access
// rule, the seat and the command that reloads the rules, in either language.
TEST_F(KestactlTest, InfoWithoutAccessToTheNodeTellsTheCauseAndTheFix) {
    Bed->Unplug();
    Bed->Usbfs().ReadOnlyNode = true;
    Bed->Plug();
    for (std::string lang : {"en", "ru"}) {
        SCOPED_TRACE(lang);
        TCommandRun r = Kestactl("--lang " + lang + " info");
        EXPECT_EQ(r.Exit, 1) << r.Output;
        for (const char* part : {"1333:0001", "70-kesta.rules", "plugdev",
                                 "sudo udevadm control --reload-rules && sudo udevadm trigger"})
            EXPECT_NE(r.Output.find(part), std::string::npos) << part << " in " << r.Output;
    }
}

// A package installed over the system's libusb: written inside one exchange, announced, and the
// program list read anew shows it, as with the built-in simulator.
TEST_F(KestactlTest, InstallOverLibusbWritesTheProgramAndTheReloadedListShowsIt) {
    std::string pkg = std::string(KESTA_TEST_DATA) + "/impedance-100.pkg";
    Sim.CommandLog.clear();
    TCommandRun real = Kestactl("install " + pkg + " --yes");
    TCommandRun simulated = Kestactl("--simulator " + SimDir + " install " + pkg + " --yes");
    EXPECT_EQ(real.Exit, 0) << real.Output;
    EXPECT_EQ(real.Output, simulated.Output);
    EXPECT_NE(real.Output.find("Programs: 1,"), std::string::npos) << real.Output;

    std::vector<uint16_t> cmds;
    for (const TCmdHeader& h : Sim.CommandLog)
        cmds.push_back(h.Cmd);
    auto first = [&](uint16_t cmd) { return std::find(cmds.begin(), cmds.end(), cmd) - cmds.begin(); };
    auto last = [&](uint16_t cmd) { return cmds.rend() - std::find(cmds.rbegin(), cmds.rend(), cmd) - 1; };
    ASSERT_FALSE(cmds.empty());
    EXPECT_EQ(cmds.back(), CmdEndExchange);
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), CmdBeginExchange), 1);
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), CmdProgramsChanged), 1);
    EXPECT_LT(first(CmdBeginExchange), first(CmdWriteMem));
    EXPECT_LT(last(CmdWriteMem), first(CmdProgramsChanged));
    EXPECT_TRUE(Sim.Violations.empty());

    // The load time is the PC's clock, so the two lists may differ there only.
    auto withoutTimes = [](std::string text) {
        return std::regex_replace(text, std::regex(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d)"), "<time>");
    };
    TCommandRun list = Kestactl("list --english");
    EXPECT_EQ(list.Exit, 0) << list.Output;
    EXPECT_NE(list.Output.find("Impedance flaw detector"), std::string::npos) << list.Output;
    EXPECT_EQ(withoutTimes(list.Output),
              withoutTimes(Kestactl("--simulator " + SimDir + " list --english").Output));
}

} // namespace
