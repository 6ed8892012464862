// kestactl import-paradox as a script runs it, on tables written with pxlib's own writer.
#include "ParadoxWriter.h"
#include "RunCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

// Gives each test process its own folder under the temp directory, named by its pid. The folder is
// emptied before each test and removed after it, so nothing is left over from an earlier run.
class ImportParadoxVerb : public ::testing::Test {
protected:
    void SetUp() override {
        Root = std::filesystem::temp_directory_path() / ("kesta-paradox-cli-" + std::to_string(getpid()));
        std::filesystem::remove_all(Root);
        std::filesystem::create_directories(Root);
    }
    void TearDown() override { std::filesystem::remove_all(Root); }

    // Points --bases into the fixture folder so the results database is made there. Input comes
    // from /dev/null, so any question kestactl asks reads end of input instead of waiting on a
    // terminal.
    TCommandRun Run(const std::string& args) {
        return RunCommand(std::string(KESTACTL_PATH) + " --bases " + (Root / "Bases").string() + " " + args +
                          " </dev/null");
    }
    std::string Path(const std::string& name) { return (Root / name).string(); }

    // Builds n rows numbered from 1. The minutes step up every 50 rows and the seconds cycle from
    // 10 to 59; for example, i=73 gives 10:11:33. Each name is unique, so every ID is distinct.
    static std::vector<TOldRow> Rows(int n) {
        std::vector<TOldRow> rows;
        for (int i = 0; i < n; ++i) {
            std::string name = "Панель " + std::to_string(i + 1);
            std::string when =
                "01.02.2009 10:" + std::to_string(10 + i / 50) + ":" + std::to_string(10 + i % 50);
            rows.push_back({"00042_" + when + "_" + name, std::to_string(i + 1), name, when,
                            std::string(12, '\1'), 4, 3, 2, "00042", "_", "ИП-12, 01201", "00007"});
        }
        return rows;
    }

    std::filesystem::path Root;
};

} // namespace

TEST_F(ImportParadoxVerb, AHeaderThatUndercountsItsRowsIsRefusedAndASoundTableImportsWhole) {
    WriteParadox(Path("Lying.DB"), ParadoxLayout(true), Rows(200));
    // The header now claims 74 rows while the data blocks still hold all 200, so import-paradox
    // must refuse the table.
    SetHeaderRowCount(Path("Lying.DB"), 74);
    struct TCase {
        const char* Lang;
        const char* Said;
    } cases[] = {{"en", "its header gives 74 rows, its data blocks hold 200; nothing was imported"},
                 {"ru", "в заголовке записей 74, а в блоках данных 200; ничего не импортировано"}};
    for (const TCase& c : cases) {
        TCommandRun r =
            Run(std::string("--lang ") + c.Lang + " import-paradox " + Path("Lying.DB") + " --program eddy");
        EXPECT_EQ(r.Exit, 1) << r.Output;
        EXPECT_NE(r.Output.find(c.Said), std::string::npos) << r.Output;
        EXPECT_NE(r.Output.find(Path("Lying.DB")), std::string::npos) << r.Output;
    }
    // After both refusals the table is still empty, which shows that nothing was partly imported.
    TCommandRun empty = Run("results --program eddy");
    EXPECT_NE(empty.Output.find("EddyCurrent2: 0 rows"), std::string::npos) << empty.Output;

    // The same rows, a table that states no code page: imported with the warning.
    WriteParadox(Path("Sound.DB"), ParadoxLayout(true), Rows(200), 0);
    // This table is sound, so all 200 rows go in and the run exits 0.
    TCommandRun r = Run("import-paradox " + Path("Sound.DB") + " --program eddy");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("EddyCurrent2: 200 of 200 rows imported, 200 rows"), std::string::npos)
        << r.Output;
    EXPECT_NE(r.Output.find("does not state its code page; its texts were read as Windows-1251"),
              std::string::npos)
        << r.Output;
}
