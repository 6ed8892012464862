// kestactl's global options are taken before or after the verb; the verb keeps its own words.
#include "GlobalOptions.h"
#include "Language.h"

#include <gtest/gtest.h>

namespace {

std::string Joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

} // namespace

TEST(GlobalOptions, AreTakenWhereverTheyStand) {
    struct TCase {
        std::vector<std::string> Args;
        const char* Rest; // the verb and its arguments as they should reach it
        const char* Simulator;
        int Language;
        bool Json, Verify, Help;
        const char* Backup;
    } cases[] = {
        {{"--json", "check-pkg", "a.pkg"}, "check-pkg a.pkg", "", 0, true, true, false, ""},
        {{"check-pkg", "a.pkg", "--json"}, "check-pkg a.pkg", "", 0, true, true, false, ""},
        {{"check-pkg", "--json", "a.pkg", "--page", "512"}, "check-pkg a.pkg --page 512", "", 0, true, true, false, ""},
        {{"list", "--simulator", "/s", "--lang", "ru"}, "list", "/s", TLanguage::Russian, false, true, false, ""},
        {{"--simulator=/s", "install", "p.pkg", "--yes", "--backup-dir", "/b", "--no-verify"},
         "install p.pkg --yes", "/s", 0, false, false, false, "/b"},
        {{"install", "p.pkg", "--lang=en", "--keep-data", "--backup-dir=/b"}, "install p.pkg --keep-data", "",
         TLanguage::English, false, true, false, "/b"},
        // An option's value is taken as it stands, even when it looks like an option.
        {{"--simulator", "--json", "info"}, "info", "--json", 0, false, true, false, ""},
        // "--" hands the rest to the verb untouched.
        {{"remove", "--json", "--", "--lang", "x"}, "remove --lang x", "", 0, true, true, false, ""},
        {{"read-mem", "1", "0", "64", "-o", "m.bin"}, "read-mem 1 0 64 -o m.bin", "", 0, false, true, false, ""},
        {{"list", "-h"}, "list", "", 0, false, true, true, ""},
        {{"sim", "init", "/d", "--preset", "demo", "--help"}, "sim init /d --preset demo", "", 0, false, true, true,
         ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(Joined(c.Args));
        TGlobalOptions o;
        std::string error, usage;
        ASSERT_TRUE(ParseGlobalOptions(c.Args, o, error, usage)) << error;
        EXPECT_EQ(Joined(o.Rest), c.Rest);
        EXPECT_EQ(o.SimulatorDir, c.Simulator);
        EXPECT_EQ(o.Language, c.Language);
        EXPECT_EQ(o.Json, c.Json);
        EXPECT_EQ(o.Verify, c.Verify);
        EXPECT_EQ(o.Help, c.Help);
        EXPECT_EQ(o.BackupFolder, c.Backup);
    }
}

TEST(GlobalOptions, AnOptionWithoutItsValueIsAUsageError) {
    struct TCase {
        std::vector<std::string> Args;
        const char* Error;
    } cases[] = {
        {{"list", "--lang"}, "--lang is ru or en"},
        {{"list", "--lang", "de"}, "--lang is ru or en"},
        {{"--lang=", "list"}, "--lang is ru or en"},
        {{"list", "--simulator"}, "--simulator needs a folder"},
        {{"--simulator=", "list"}, "--simulator needs a folder"},
        {{"restore", "f.kbak", "--backup-dir"}, "--backup-dir needs a folder"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(Joined(c.Args));
        TGlobalOptions o;
        std::string error, usage;
        EXPECT_FALSE(ParseGlobalOptions(c.Args, o, error, usage));
        EXPECT_EQ(error, c.Error);
        EXPECT_FALSE(usage.empty());
    }
}
