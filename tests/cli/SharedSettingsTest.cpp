// kestactl copied into the two layouts a user has, the installed one (PREFIX/bin beside
// PREFIX/share/kesta-awp, files in the user's folders) and the portable one (everything beside the
// executable): it reads the window's settings file and makes no folder it does not use.
#include "SimStore.h"

#include "RunCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct TLayout {
    const char* Name;
    const char* Exe;      // kestactl, relative to the root
    const char* Shared;   // the package's shared folder; "" for a portable copy
    const char* Settings; // the window's settings file
    const char* Bases;    // the window's results folder
};

const TLayout Layouts[] = {
    {"installed", "usr/bin/kestactl", "usr/share/kesta-awp", "home/.config/kesta-awp/kesta-awp.ini",
     "home/.local/share/kesta-awp/Bases"},
    {"portable", "kesta/kestactl", "", "kesta/kesta-awp.ini", "kesta/Bases"},
};

class SharedSettings : public ::testing::Test {
protected:
    void SetUp() override {
        Root = fs::temp_directory_path() / ("kesta-shared-settings-" + std::to_string(getpid()));
        fs::remove_all(Root);
        std::string error;
        ASSERT_TRUE(InitSimFolder((Root / "sim").string(), "demo", error)) << error;
    }
    void TearDown() override { fs::remove_all(Root); }

    // A fresh copy of the layout, with the window's settings file holding the given lines.
    void Install(const TLayout& layout, const std::string& settings) {
        for (const char* dir : {"usr", "kesta", "home"})
            fs::remove_all(Root / dir);
        fs::create_directories((Root / layout.Exe).parent_path());
        fs::copy_file(KESTACTL_PATH, Root / layout.Exe);
        if (*layout.Shared)
            fs::create_directories(Root / layout.Shared);
        fs::create_directories(Root / "home");
        if (!settings.empty()) {
            fs::create_directories((Root / layout.Settings).parent_path());
            std::ofstream(Root / layout.Settings) << settings;
        }
    }

    TCommandRun Run(const TLayout& layout, const std::string& args) {
        const std::string home = (Root / "home").string();
        return RunCommand("env HOME=" + home + " XDG_CONFIG_HOME=" + home + "/.config XDG_DATA_HOME=" + home +
                          "/.local/share " + (Root / layout.Exe).string() + " --simulator " +
                          (Root / "sim").string() + " " + args + " </dev/null");
    }

    // Every results database and every Bases folder under the root.
    std::vector<std::string> MadeFiles() const {
        std::vector<std::string> made;
        for (const auto& e : fs::recursive_directory_iterator(Root))
            if (e.path().filename() == "Results.db" || e.path().filename() == "Bases")
                made.push_back(fs::relative(e.path(), Root).string());
        std::sort(made.begin(), made.end());
        return made;
    }

    fs::path Root;
};

std::string Join(const std::vector<std::string>& items) {
    std::string all;
    for (const std::string& s : items)
        all += s + " ";
    return all;
}

} // namespace

TEST_F(SharedSettings, ASharedServerInTheWindowsSettingsIsWhereSyncGoesNeverALocalFile) {
    for (const TLayout& layout : Layouts) {
        SCOPED_TRACE(layout.Name);
        // Nothing listens on port 1 of this machine.
        Install(layout, "[Database]\nDriver=postgres\nHost=127.0.0.1\nPort=1\nName=shop\n");
        TCommandRun sync = Run(layout, "sync --yes");
        EXPECT_EQ(sync.Exit, 1) << sync.Output;
        EXPECT_NE(sync.Output.find("cannot reach the results database server 127.0.0.1:1/shop"),
                  std::string::npos)
            << sync.Output;
        EXPECT_EQ(MadeFiles(), std::vector<std::string>()) << Join(MadeFiles());
    }
}

TEST_F(SharedSettings, TheResultsLandWhereTheWindowKeepsThemOrOnlyInTheFolderGiven) {
    for (const TLayout& layout : Layouts) {
        SCOPED_TRACE(layout.Name);
        Install(layout, "[Misc]\nLanguage=2\n");
        TCommandRun sync = Run(layout, "sync --yes");
        ASSERT_EQ(sync.Exit, 0) << sync.Output;
        EXPECT_EQ(MadeFiles(),
                  (std::vector<std::string>{layout.Bases, std::string(layout.Bases) + "/Results.db"}))
            << Join(MadeFiles());

        Install(layout, "");
        const fs::path given = Root / "home" / "elsewhere" / "results";
        // A reader creates nothing at all; a writer only the folder it was given.
        TCommandRun results = Run(layout, "--bases " + given.string() + " results --program eddy");
        ASSERT_EQ(results.Exit, 0) << results.Output;
        EXPECT_EQ(MadeFiles(), std::vector<std::string>()) << Join(MadeFiles());
        TCommandRun givenSync = Run(layout, "--bases " + given.string() + " sync --yes");
        ASSERT_EQ(givenSync.Exit, 0) << givenSync.Output;
        EXPECT_EQ(MadeFiles(), std::vector<std::string>{"home/elsewhere/results/Results.db"})
            << Join(MadeFiles());
    }
}
