// kestactl run as its own process inside the testbed, reaching the detector through the system's
// libusb-0.1 like on a production line.
#include "StackTestCase.h"

#include "CmdHeader.h"
#include "SimDevice.h"
#include "SimStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <sys/wait.h>

namespace {

struct TRun {
    int Exit = -1;
    std::string Out;
};

TRun Kestactl(const std::string& args) {
    TRun r;
    std::string command = std::string(KESTACTL_PATH) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        r.Out.append(buf, n);
    int status = pclose(pipe);
    r.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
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
        ASSERT_TRUE(InitSimFolder(SimDir, "system", why)) << why;
    }
    void TearDown() override {
        TStackTestCase::TearDown();
        std::filesystem::remove_all(SimDir);
    }

    std::string SimDir;
};

// The same detector answers the same through the system's libusb and the built-in simulator.
TEST_F(KestactlTest, InfoOverLibusbPrintsWhatTheSimulatorPrints) {
    for (std::string verb : {"info", "--json info"}) {
        SCOPED_TRACE(verb);
        Bed->Usbfs().Requests.clear();
        TRun real = Kestactl(verb);
        TRun simulated = Kestactl("--simulator " + SimDir + " " + verb);
        EXPECT_EQ(real.Exit, 0) << real.Out;
        EXPECT_EQ(real.Out, simulated.Out);
        EXPECT_NE(real.Out.find("00042"), std::string::npos) << real.Out;
        // Opened on the check, released when the program ends.
        EXPECT_EQ(Bed->Usbfs().Requests, (std::vector<std::string>{"set configuration 1", "claim interface 0",
                                                                   "release interface 0"}));
    }
}

TEST_F(KestactlTest, InfoWithTheDetectorUnpluggedSaysSoWithItsExitCode) {
    Bed->Unplug();
    TRun r = Kestactl("info");
    EXPECT_EQ(r.Exit, 3);
    EXPECT_EQ(r.Out, "No detector connected.\n");
}

// A package installed over the system's libusb: written inside one exchange, announced, and the
// program list read anew shows it, as with the built-in simulator.
TEST_F(KestactlTest, InstallOverLibusbWritesTheProgramAndTheReloadedListShowsIt) {
    std::string pkg = std::string(KESTA_TEST_DATA) + "/impedance-100.pkg";
    Sim.CommandLog.clear();
    TRun real = Kestactl("install " + pkg + " --yes");
    TRun simulated = Kestactl("--simulator " + SimDir + " install " + pkg + " --yes");
    EXPECT_EQ(real.Exit, 0) << real.Out;
    EXPECT_EQ(real.Out, simulated.Out);
    EXPECT_NE(real.Out.find("Programs: 1,"), std::string::npos) << real.Out;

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
    TRun list = Kestactl("list --english");
    EXPECT_EQ(list.Exit, 0) << list.Out;
    EXPECT_NE(list.Out.find("Impedance flaw detector"), std::string::npos) << list.Out;
    EXPECT_EQ(withoutTimes(list.Out),
              withoutTimes(Kestactl("--simulator " + SimDir + " list --english").Out));
}

} // namespace
