// kestactl's global options are taken before or after the verb; the verb keeps its own words.
#include "GlobalOptions.h"
#include "Language.h"

#include <gtest/gtest.h>

namespace {

// Words are joined with single spaces; an empty list gives an empty string, which is what a Rest
// with no verb must compare to.
std::string Joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

// The options that differ from their defaults, in a fixed order.
std::string Described(const TGlobalOptions& o) {
    // An option is written only when it differs from its default (a folder set, json, a language
    // chosen, verification turned off, and so on), so a case that takes nothing expects "".
    std::vector<std::string> words;
    if (!o.SimulatorDir.empty())
        words.push_back("simulator=" + o.SimulatorDir);
    if (o.Json)
        words.push_back("json");
    if (o.Language)
        words.push_back(*o.Language == TLanguageId::Russian ? "lang=ru" : "lang=en");
    if (!o.Verify)
        words.push_back("no-verify");
    if (!o.BackupFolder.empty())
        words.push_back("backup=" + o.BackupFolder);
    if (!o.BasesFolder.empty())
        words.push_back("bases=" + o.BasesFolder);
    // The database options are optionals reached through pointers: *value tests whether one was
    // given, and **value is the value written after "=".
    for (const auto& [name, value] :
         {std::pair{"db-driver", &o.DbDriver}, std::pair{"db-host", &o.DbHost},
          std::pair{"db-port", &o.DbPort}, std::pair{"db-name", &o.DbName}, std::pair{"db-user", &o.DbUser}})
        if (*value)
            words.push_back(std::string(name) + "=" + **value);
    if (o.Help)
        words.push_back("help");
    if (o.Version)
        words.push_back("version");
    return Joined(words);
}

} // namespace

// ParseGlobalOptions must take each global option wherever it stands and leave in Rest only the
// verb's own words, in order: --page and -o stay with the verb, --version is global only before a
// verb, a value is taken even when it looks like an option, and words after "--" pass untouched.
TEST(GlobalOptions, AreTakenWhereverTheyStand) {
    struct TCase {
        std::vector<std::string> Args;
        const char* Rest;    // the verb and its arguments as they should reach it
        const char* Options; // the global options taken, as Described() writes them
    } cases[] = {
        {{"--json", "check-pkg", "a.pkg"}, "check-pkg a.pkg", "json"},
        {{"check-pkg", "a.pkg", "--json"}, "check-pkg a.pkg", "json"},
        {{"check-pkg", "--json", "a.pkg", "--page", "512"}, "check-pkg a.pkg --page 512", "json"},
        {{"list", "--simulator", "/s", "--lang", "ru"}, "list", "simulator=/s lang=ru"},
        {{"--simulator=/s", "install", "p.pkg", "--yes", "--backup-dir", "/b", "--no-verify"},
         "install p.pkg --yes",
         "simulator=/s no-verify backup=/b"},
        {{"install", "p.pkg", "--lang=en", "--keep-data", "--backup-dir=/b"},
         "install p.pkg --keep-data",
         "lang=en backup=/b"},
        // An option's value is taken as it stands, even when it looks like an option.
        {{"--simulator", "--json", "info"}, "info", "simulator=--json"},
        // "--" hands the rest to the verb untouched.
        {{"remove", "--json", "--", "--lang", "x"}, "remove --lang x", "json"},
        {{"read-mem", "1", "0", "64", "-o", "m.bin"}, "read-mem 1 0 64 -o m.bin", ""},
        {{"results", "--program", "eddy", "--bases", "/r"}, "results --program eddy", "bases=/r"},
        {{"list", "-h"}, "list", "help"},
        {{"sync", "--yes", "--db-driver", "postgres", "--db-host=results.lan", "--db-port", "5433",
          "--db-name", "shop", "--db-user=inspector"},
         "sync --yes",
         "db-driver=postgres db-host=results.lan db-port=5433 db-name=shop db-user=inspector"},
        {{"--db-driver=sqlite", "results", "--program", "eddy"},
         "results --program eddy",
         "db-driver=sqlite"},
        {{"sim", "init", "/d", "--preset", "demo", "--help"}, "sim init /d --preset demo", "help"},
        // Before the verb "--version" asks for the program's version; after it, it is the verb's.
        {{"--version"}, "", "version"},
        {{"--simulator", "/s", "--version"}, "", "simulator=/s version"},
        {{"build-fpga", "a.rbf", "--version", "3", "-o", "a.arc"},
         "build-fpga a.rbf --version 3 -o a.arc",
         ""},
        {{"flash-fpga", "a.rbf", "--json", "--version", "2"}, "flash-fpga a.rbf --version 2", "json"},
    };
    for (const TCase& c : cases) {
        // Each case is traced by its joined arguments, so a failure names the command line.
        SCOPED_TRACE(Joined(c.Args));
        TGlobalOptions o;
        std::string error, usage;
        // A parse that fails here shows its error text.
        ASSERT_TRUE(ParseGlobalOptions(c.Args, o, error, usage)) << error;
        EXPECT_EQ(Joined(o.Rest), c.Rest);
        EXPECT_EQ(Described(o), c.Options);
    }
}

// Each bad or missing value is refused with an exact message naming the option, and a non-empty
// usage text comes with it: the language must be ru or en, port 0 and 65536 are refused as well as
// 54x, --replay cannot join --simulator, and --record-mask-serial needs --record.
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
        {{"sync", "--db-driver", "mysql"}, "--db-driver is sqlite or postgres"},
        {{"sync", "--db-driver"}, "--db-driver is sqlite or postgres"},
        {{"sync", "--db-port", "54x"}, "--db-port is a port number"},
        {{"sync", "--db-port=65536"}, "--db-port is a port number"},
        {{"sync", "--db-port=0"}, "--db-port is a port number"},
        {{"--db-host=", "sync"}, "--db-host needs a value"},
        {{"sync", "--db-user"}, "--db-user needs a value"},
        {{"list", "--record"}, "--record needs a file"},
        {{"--replay=", "list"}, "--replay needs a file"},
        {{"--replay", "s.session", "info", "--simulator", "/s"},
         "--replay and --simulator exclude each other"},
        {{"info", "--record-mask-serial"}, "--record-mask-serial needs --record"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(Joined(c.Args));
        TGlobalOptions o;
        std::string error, usage;
        EXPECT_FALSE(ParseGlobalOptions(c.Args, o, error, usage));
        EXPECT_EQ(error, c.Error);
        // Usage text must come with every error, so a person sees how to call the program.
        EXPECT_FALSE(usage.empty());
    }
}
