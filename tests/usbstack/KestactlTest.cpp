// kestactl run as its own process inside the testbed, reaching the detector through the system's
// libusb-0.1 like on a production line.
#include "UsbTestbed.h"

#include "SimDevice.h"
#include "SimStore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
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

class KestactlTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(TUsbTestbed::InMockEnvironment(why)) << why;
        ASSERT_TRUE(ApplySimPreset(Sim, "system", why)) << why;
        Bed = std::make_unique<TUsbTestbed>(Sim);
        char pattern[] = "/tmp/kesta-usbstack-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        SimDir = pattern;
        ASSERT_TRUE(InitSimFolder(SimDir, "system", why)) << why;
    }
    void TearDown() override { std::filesystem::remove_all(SimDir); }

    TSimDevice Sim;
    std::unique_ptr<TUsbTestbed> Bed;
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

} // namespace
