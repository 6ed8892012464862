// kestactl sync, results, conclude and delete-row as a script runs them, on the demo detector.
#include "SimStore.h"

#include "RunCommand.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

namespace {

// Each test starts from a fresh demo detector in a per-pid folder, with no results database yet.
class ResultsVerbs : public ::testing::Test {
protected:
    void SetUp() override {
        Root = std::filesystem::temp_directory_path() / ("kesta-results-cli-" + std::to_string(getpid()));
        std::filesystem::remove_all(Root);
        std::string error;
        // A fatal failure here stops the test body from running, so no test runs against a missing
        // simulator.
        ASSERT_TRUE(InitSimFolder((Root / "sim").string(), "demo", error)) << error;
    }
    void TearDown() override { std::filesystem::remove_all(Root); }

    // Input from /dev/null makes every confirmation question read end of input. An unconfirmed
    // sync is therefore declined rather than left hanging.
    TCommandRun Run(const std::string& args) {
        return RunCommand(std::string(KESTACTL_PATH) + " --simulator " + (Root / "sim").string() +
                          " --bases " + (Root / "Bases").string() + " " + args + " </dev/null");
    }

    // Counts occurrences that may overlap, because each search resumes one character past the last
    // match: "aaa" is found twice in "aaaa".
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    std::filesystem::path Root;
};

} // namespace

// One sequence runs through sync, results, conclude and delete-row on the same database. Each step
// relies on the state the step before it left.
TEST_F(ResultsVerbs, SyncFillsTheTablesOnceAndTheRowsCanBeConcludedAndDeleted) {
    // Without --yes the question gets no answer, so sync stops with exit 1 after warning how long
    // it may take.
    TCommandRun declined = Run("sync");
    EXPECT_EQ(declined.Exit, 1) << declined.Output;
    EXPECT_NE(declined.Output.find("may take several minutes"), std::string::npos) << declined.Output;

    TCommandRun first = Run("sync --yes");
    ASSERT_EQ(first.Exit, 0) << first.Output;
    EXPECT_NE(first.Output.find("EddyCurrent2: 4 added, 4 rows"), std::string::npos) << first.Output;
    EXPECT_NE(first.Output.find("Impedance2: 6 added, 6 rows"), std::string::npos) << first.Output;
    // A second sync adds nothing while the totals stay at 4 and 6, so records already stored are
    // not copied again.
    TCommandRun second = Run("--json sync --yes");
    EXPECT_NE(second.Output.find("{\"tables\":[{\"table\":\"EddyCurrent2\",\"program\":\"EddyCurrent\","
                                 "\"archive\":2,\"synchronised\":true,\"added\":0,\"rows\":4,\"skipped\":[]},"
                                 "{\"table\":\"Impedance2\",\"program\":\"Impedance\",\"archive\":2,"
                                 "\"synchronised\":true,\"added\":0,\"rows\":6,\"skipped\":[]}]}"),
              std::string::npos)
        << second.Output;

    TCommandRun json = Run("--json results --program impedance");
    ASSERT_EQ(json.Exit, 0) << json.Output;
    // rfind at position 0 checks that the output begins with this text, and that the first row is
    // number 1.
    EXPECT_EQ(
        json.Output.rfind("{\"table\":\"Impedance2\",\"rows\":[{\"Number\":\"1\",\"ID\":\"00042_15.03.2010 "
                          "10:20:00_Обшивка крыла, панель 3\",",
                          0),
        0u)
        << json.Output;
    // All six rows carry an image digest.
    EXPECT_EQ(Count(json.Output, "\"imageSha256\":\""), 6u);
    // The image is reported by its size next to the other columns, not as its bytes.
    EXPECT_NE(json.Output.find("\"ProbeName\":\"ИП-12, 01201\",\"SliderNum\":\"00007\",\"imageSize\":1536"),
              std::string::npos);

    TCommandRun concluded = Run("conclude --program impedance --row 2 'Трещина у заклёпки'");
    EXPECT_EQ(concluded.Exit, 0) << concluded.Output;
    // Saved under the login of whoever runs it (no inspector is named in this settings file).
    const std::string login = getpwuid(geteuid())->pw_name;
    EXPECT_NE(concluded.Output.find("Impedance2 row 2: conclusion saved by " + login + " at "),
              std::string::npos)
        << concluded.Output;
    // Row 9 does not exist among six rows, which is a run failure (1) and not a usage error.
    EXPECT_EQ(Run("conclude --program impedance --row 9 x").Exit, 1);
    // Without --yes the deletion is refused and row 1 stays.
    EXPECT_EQ(Run("delete-row --program impedance --row 1").Exit, 1) << "not confirmed";
    EXPECT_EQ(Run("delete-row --program impedance --row 1 --yes").Exit, 0);
    TCommandRun after = Run("results --program impedance");
    // One row is gone and the conclusion on another row has survived the deletion.
    EXPECT_NE(after.Output.find("Impedance2: 5 rows"), std::string::npos) << after.Output;
    EXPECT_NE(after.Output.find("Трещина у заклёпки"), std::string::npos) << after.Output;

    TCommandRun again = Run("sync --yes");
    // The deleted row's record is still on the detector, so the next sync adds it back, giving 1
    // added and 6 rows.
    EXPECT_NE(again.Output.find("Impedance2: 1 added, 6 rows"), std::string::npos) << again.Output;
    TCommandRun restored = Run("results --program impedance");
    // After the re-add, row 1 is Обшивка крыла, панель 4 and the restored row is row 6.
    EXPECT_NE(restored.Output.find("1\tОбшивка крыла, панель 4"), std::string::npos) << restored.Output;
    EXPECT_NE(restored.Output.find("6\tОбшивка крыла, панель 3"), std::string::npos) << restored.Output;
}

// The eddy-current archive holds one record whose C-scan cannot be unpacked among good ones: every
// good record of both programs is stored, the command succeeds with a warning line, and the
// skipped record is named in the text and in the JSON.
TEST_F(ResultsVerbs, ADamagedRecordIsNamedAndEverythingElseIsStored) {
    std::string error;
    // Replaces the demo folder made in SetUp with one whose eddy-current archive holds a damaged
    // record.
    ASSERT_TRUE(InitSimFolder((Root / "sim").string(), "damaged-record", error)) << error;
    TCommandRun text = Run("sync --yes");
    EXPECT_EQ(text.Exit, 0) << text.Output;
    // The table line counts the skip, an indented line names the record, and a closing warning
    // gives the total skipped.
    for (const char* line :
         {"EddyCurrent2: 3 added, 3 rows, 1 skipped\n",
          "  skipped record 2 of EddyCurrent archive 2 \"Лопатка 13\" 20.05.2010 08:47:55: item 6 @",
          "Impedance2: 6 added, 6 rows\n",
          "kestactl: Damaged records could not be read and were skipped: 1;"})
        EXPECT_NE(text.Output.find(line), std::string::npos) << line << "\n" << text.Output;
    TCommandRun rows = Run("results --program eddy");
    EXPECT_NE(rows.Output.find("EddyCurrent2: 3 rows"), std::string::npos) << rows.Output;
    // The skipped record is not in the table, and the good row after it is still stored as row 3.
    EXPECT_EQ(rows.Output.find("Лопатка 13"), std::string::npos) << rows.Output;
    EXPECT_NE(rows.Output.find("3\tДиск, обод"), std::string::npos) << rows.Output;

    // Run again: nothing to add, and the damaged record is named again.
    TCommandRun json = Run("--json sync --yes");
    EXPECT_EQ(json.Exit, 0) << json.Output;
    QJsonParseError parseError;
    // The question answered by --yes comes first; the document is the line after it.
    size_t start = json.Output.find("\n{");
    ASSERT_NE(start, std::string::npos) << json.Output;
    // Takes the text from the line holding the document up to the next newline. If no newline
    // follows, find gives npos and substr keeps the rest.
    std::string body = json.Output.substr(start + 1, json.Output.find('\n', start + 1) - start - 1);
    QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(body), &parseError).object();
    ASSERT_EQ(parseError.error, QJsonParseError::NoError) << json.Output;
    QJsonArray tables = doc["tables"].toArray();
    ASSERT_EQ(tables.size(), 2);
    QJsonObject eddy = tables[0].toObject();
    EXPECT_EQ(eddy["table"].toString(), "EddyCurrent2");
    EXPECT_EQ(eddy["added"].toInt(), 0);
    EXPECT_EQ(eddy["rows"].toInt(), 3);
    QJsonArray skipped = eddy["skipped"].toArray();
    ASSERT_EQ(skipped.size(), 1);
    QJsonObject record = skipped[0].toObject();
    EXPECT_EQ(record["position"].toInt(), 2);
    EXPECT_EQ(record["name"].toString(), "Лопатка 13");
    EXPECT_EQ(record["dateTime"].toString(), "20.05.2010 08:47:55");
    // The reason carries the decompression error's text.
    EXPECT_TRUE(record["reason"].toString().contains("zlib")) << record["reason"].toString().toStdString();
    // The impedance table has nothing skipped and still counts as synchronised.
    EXPECT_TRUE(tables[1].toObject()["skipped"].toArray().isEmpty());
    EXPECT_TRUE(tables[1].toObject()["synchronised"].toBool());
    EXPECT_NE(json.Output.find("kestactl: Damaged records could not be read"), std::string::npos)
        << json.Output;
}

// Exit 2 marks a usage error (missing or bad arguments). Exit 1 marks a run that was accepted but
// failed.
TEST_F(ResultsVerbs, UsageErrorsAndGeneratedArchives) {
    struct TCase {
        const char* Args;
        int Code;
    } cases[] = {
        {"results", 2},
        {"results --program ultrasonic", 2},
        {"conclude --program eddy --row 1", 2},
        {"delete-row --program eddy", 2},
        {"sync --now", 2},
        {"sim fill-archive SIM --program eddy --records many", 2},
        {"sim fill-archive SIM --program eddy --records 100000", 1},
        {"import-paradox --program eddy", 2},
        {"import-paradox SIM/memory1.bin --program eddy", 1},
    };
    for (const TCase& c : cases) {
        std::string args = c.Args;
        // Only the first SIM in a case is replaced by the simulator folder's path.
        if (size_t at = args.find("SIM"); at != std::string::npos)
            args.replace(at, 3, (Root / "sim").string());
        TCommandRun r = Run(args);
        EXPECT_EQ(r.Exit, c.Code) << c.Args << ": " << r.Output;
    }
    // After the archive is filled with 120 generated records, one sync stores every one of them.
    ASSERT_EQ(Run("sim fill-archive " + (Root / "sim").string() + " --program eddy --records 120").Exit, 0);
    TCommandRun sync = Run("sync --yes");
    EXPECT_NE(sync.Output.find("EddyCurrent2: 120 added, 120 rows"), std::string::npos) << sync.Output;
}

TEST_F(ResultsVerbs, AServerThatCannotBeReachedIsNamedInTheMessage) {
    // Nothing listens on port 1 of this machine.
    TCommandRun r =
        Run("--db-driver postgres --db-host 127.0.0.1 --db-port 1 --db-name shop results --program eddy");
    EXPECT_EQ(r.Exit, 1) << r.Output;
    // The message names the server as host:port/database.
    EXPECT_NE(r.Output.find("cannot reach the results database server 127.0.0.1:1/shop"), std::string::npos)
        << r.Output;
    // When the server cannot be reached, no local SQLite file is made in its place.
    EXPECT_FALSE(std::filesystem::exists(Root / "Bases" / "Results.db")) << "no local file made instead";
}

// One row is one line: a conclusion typed on two lines (or with a tab or a backslash) is printed
// escaped, so a script splitting lines and tabs reads every row whole.
TEST_F(ResultsVerbs, ResultsPrintsEachRowOnOneLine) {
    ASSERT_EQ(Run("sync --yes").Exit, 0);
    // The single quotes pass a real tab, a real newline and a backslash through the shell into the
    // conclusion.
    ASSERT_EQ(Run("conclude --program impedance --row 2 'Трещина\tглубина 2\nсм. C:\\фото'").Exit, 0);
    TCommandRun r = Run("results --program impedance");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    // Tab and newline are printed as \t and \n, and the backslash is doubled.
    EXPECT_NE(r.Output.find("\tТрещина\\tглубина 2\\nсм. C:\\\\фото\n"), std::string::npos) << r.Output;
    // There are seven newlines, one for the heading and one for each of the six rows.
    EXPECT_EQ(Count(r.Output, "\n"), 7u) << "the heading and six rows";
    // Skips the heading. Each row line must hold exactly six tabs (seven columns), so an escape
    // that leaked a tab or newline would fail here.
    size_t lineStart = r.Output.find('\n') + 1;
    while (lineStart < r.Output.size()) {
        size_t end = r.Output.find('\n', lineStart);
        EXPECT_EQ(Count(r.Output.substr(lineStart, end - lineStart), "\t"), 6u)
            << r.Output.substr(lineStart, end - lineStart);
        lineStart = end + 1;
    }
}

// The database held by another program: one message in the chosen language naming the file,
// no driver text, a failure exit; the readers do not make it worse by asking for the write lock.
TEST_F(ResultsVerbs, ADatabaseAnotherProgramHoldsIsNamedInOneMessage) {
    ASSERT_EQ(Run("sync --yes").Exit, 0);
    const std::string file = (Root / "Bases" / "Results.db").string();
    {
        // A named connection, so this second holder of the file does not share Qt's default
        // connection.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other-program");
        other.setDatabaseName(QString::fromStdString(file));
        ASSERT_TRUE(other.open());
        // The exclusive transaction holds the lock until the rollback below, so every case meets a
        // held database.
        ASSERT_TRUE(QSqlQuery(other).exec("BEGIN EXCLUSIVE"));
        struct TCase {
            const char* Args;
            const char* Said;
        } cases[] = {
            {"--lang ru results --program impedance", "занята другой программой"},
            {"--lang en results --program eddy", "is held by another program"},
            {"--lang en sync --yes", "is held by another program"},
        };
        for (const TCase& c : cases) {
            TCommandRun r = Run(c.Args);
            EXPECT_EQ(r.Exit, 1) << c.Args << ": " << r.Output;
            EXPECT_NE(r.Output.find(c.Said), std::string::npos) << c.Args << ": " << r.Output;
            EXPECT_NE(r.Output.find(file), std::string::npos) << c.Args << ": " << r.Output;
            // None of the driver's own wording appears.
            EXPECT_EQ(r.Output.find("locked"), std::string::npos) << c.Args << ": " << r.Output;
            // The file is named exactly once, in a single message.
            EXPECT_EQ(Count(r.Output, file), 1u) << c.Args << ": " << r.Output;
        }
        // Rolls back to release the lock before the recovery check.
        QSqlQuery(other).exec("ROLLBACK");
        other.close();
    }
    // Removed only after the block has destroyed `other`, since Qt expects no live handle on a
    // connection that is being removed.
    QSqlDatabase::removeDatabase("other-program");
    TCommandRun after = Run("results --program impedance");
    EXPECT_EQ(after.Exit, 0) << after.Output;
    // Once the lock is released, the same command reads all six rows.
    EXPECT_NE(after.Output.find("Impedance2: 6 rows"), std::string::npos) << after.Output;
}

// The filter options find and order the rows in the database; the heading says how many of all.
TEST_F(ResultsVerbs, FilterOptionsChooseAndOrderTheRows) {
    ASSERT_EQ(Run("sync --yes").Exit, 0);
    // Upper case, so the searches below show that matching ignores case for Cyrillic too.
    ASSERT_EQ(Run("conclude --program impedance --row 2 'ТРЕЩИНА у края'").Exit, 0);
    struct TCase {
        const char* Args;
        const char* Heading;
        std::vector<std::string> Numbers;
    };
    // Each case gives the expected heading (matching of total) and the row numbers in printed
    // order. A heading with no "of" means no filter took any row out.
    const std::vector<TCase> cases = {
        {"--search лонжерон", "Impedance2: 2 of 6 rows\n", {"3", "6"}},
        {"--search 'трещина У'", "Impedance2: 1 of 6 rows\n", {"2"}},
        {"--search ip-8 --sort Number:desc", "Impedance2: 2 of 6 rows\n", {"5", "4"}},
        {"--from 2010-03-16 --to 2010-04-02", "Impedance2: 3 of 6 rows\n", {"3", "4", "5"}},
        {"--to=2010-03-15", "Impedance2: 2 of 6 rows\n", {"1", "2"}},
        {"--no-conclusion --sort DateTime:desc", "Impedance2: 5 of 6 rows\n", {"6", "5", "4", "3", "1"}},
        {"--device 42 --search трещ", "Impedance2: 1 of 6 rows\n", {"2"}},
        {"--device 43", "Impedance2: 0 of 6 rows\n", {}},
        {"--sort SliderNum", "Impedance2: 6 rows\n", {"4", "5", "1", "2", "3", "6"}},
    };
    for (const TCase& c : cases) {
        TCommandRun r = Run(std::string("results --program impedance ") + c.Args);
        ASSERT_EQ(r.Exit, 0) << c.Args << ": " << r.Output;
        EXPECT_EQ(r.Output.rfind(c.Heading, 0), 0u) << c.Args << ": " << r.Output;
        std::vector<std::string> numbers;
        // Each newline that has text after it starts a row; the row's number is the text up to the
        // next tab. With zero rows the output ends right after the heading, so nothing is
        // collected.
        for (size_t at = r.Output.find('\n'); at + 1 < r.Output.size(); at = r.Output.find('\n', at + 1))
            numbers.push_back(r.Output.substr(at + 1, r.Output.find('\t', at) - at - 1));
        EXPECT_EQ(numbers, c.Numbers) << c.Args << ": " << r.Output;
    }
    TCommandRun json = Run("--json results --program impedance --search лонжерон");
    // The JSON form ends with the matching count and the total.
    EXPECT_NE(json.Output.find("],\"matching\":2,\"total\":6}"), std::string::npos) << json.Output;

    // Each bad filter is a usage error (exit 2) with its own message. These include a date that
    // does not exist, a range given backwards and an option given twice.
    const std::vector<std::pair<const char*, const char*>> refused = {
        {"--from 2010-02-30", "--from is a date as YYYY-MM-DD"},
        {"--from 15.03.2010", "--from is a date as YYYY-MM-DD"},
        {"--from 2010-04-02 --to 2010-03-16", "--to 2010-03-16 is before --from 2010-04-02"},
        {"--device 4x", "--device is a serial number"},
        {"--sort Image", "--sort: \"Image\" is not a column"},
        {"--sort Name:up", "--sort: the order after the column is asc or desc"},
        {"--search", "--search needs a value"},
        {"--search a --search b", "--search is given twice"},
        {"--no-conclusion=yes", "--no-conclusion takes no value"},
        {"--colour red", "results takes --program and the filter options"},
    };
    for (const auto& [args, message] : refused) {
        TCommandRun r = Run(std::string("results --program impedance ") + args);
        EXPECT_EQ(r.Exit, 2) << args << ": " << r.Output;
        EXPECT_NE(r.Output.find(message), std::string::npos) << args << ": " << r.Output;
    }
}

// The export read back by a CSV reader that is not ours: every row, its texts with quotes, commas
// and line breaks whole, the C-scan as the size and digest kestactl results gives.
TEST_F(ResultsVerbs, ExportCsvReadsBackWithAnotherReader) {
    ASSERT_EQ(Run("sync --yes").Exit, 0);
    // This conclusion has a comma, quotes and a line break, all of which CSV must quote.
    ASSERT_EQ(Run("conclude --program impedance --row 1 'Трещина, \"глубокая\"\nвторая строка'").Exit, 0);
    ASSERT_EQ(Run("conclude --program impedance --row 4 'say \"no\", twice'").Exit, 0);
    // Twelve "Годен. " trimmed make 83 characters, longer than the 50-character Conclusion column.
    ASSERT_EQ(Run("conclude --program impedance --row 2 '" +
                  QString("Годен. ").repeated(12).trimmed().toStdString() + "'")
                  .Exit,
              0);
    const std::string csv = (Root / "out.csv").string(), script = (Root / "read.py").string();
    {
        std::ofstream py(script);
        // strict=True makes the reader raise on bad quoting, so the script exits nonzero.
        // ensure_ascii keeps its output plain ASCII for the JSON parse.
        py << "import csv, json, sys\n"
              "with open(sys.argv[1], encoding='utf-8', newline='') as f:\n"
              "    rows = list(csv.reader(f, strict=True))\n"
              "print(json.dumps(rows, ensure_ascii=True))\n";
    }
    auto read = [&](const std::string& file) {
        TCommandRun r = RunCommand("python3 " + script + " " + file);
        EXPECT_EQ(r.Exit, 0) << r.Output;
        return QJsonDocument::fromJson(QByteArray::fromStdString(r.Output)).array();
    };
    TCommandRun exported = Run("export-csv --program impedance -o " + csv);
    ASSERT_EQ(exported.Exit, 0) << exported.Output;
    EXPECT_NE(exported.Output.find("Impedance2: 6 rows written to " + csv), std::string::npos)
        << exported.Output;
    QJsonArray rows = read(csv);
    // The header plus six rows: the quoted line break did not split a row.
    ASSERT_EQ(rows.size(), 7) << "the header and six rows";
    EXPECT_EQ(rows[0].toArray().toVariantList(),
              QVariantList({"Number", "ID", "Name", "DateTime", "Width", "Height", "Step", "DeviceNumber",
                            "Conclusion", "ProbeName", "SliderNum", "ConclusionText", "ConclusionBy",
                            "ConclusionAt", "ImageSize", "ImageSHA256"}));
    // The CSV is compared field by field with what results --json reports. The last two JSON names
    // differ from the CSV header only in case.
    TCommandRun json = Run("--json results --program impedance");
    QJsonArray stored =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.Output)).object()["rows"].toArray();
    ASSERT_EQ(stored.size(), 6) << json.Output;
    const QStringList fields = {"Number",       "ID",           "Name",      "DateTime",
                                "Width",        "Height",       "Step",      "DeviceNumber",
                                "Conclusion",   "ProbeName",    "SliderNum", "ConclusionText",
                                "ConclusionBy", "ConclusionAt", "imageSize", "imageSha256"};
    for (int i = 0; i < 6; ++i) {
        QJsonArray got = rows[i + 1].toArray();
        QJsonObject want = stored[i].toObject();
        ASSERT_EQ(got.size(), fields.size()) << i;
        for (int k = 0; k < fields.size(); ++k)
            EXPECT_EQ(got[k].toString(), want[fields[k]].toVariant().toString())
                << "row " << i + 1 << " " << fields[k].toStdString();
    }
    // Column 8 is Conclusion and column 11 is ConclusionText. A short conclusion is whole in both.
    EXPECT_EQ(rows[1].toArray()[8].toString(), "Трещина, \"глубокая\"\nвторая строка");
    EXPECT_EQ(rows[1].toArray()[11].toString(), "Трещина, \"глубокая\"\nвторая строка");
    // A conclusion longer than the 50-character column: that column its start, the added one whole.
    EXPECT_EQ(rows[2].toArray()[11].toString(), QString("Годен. ").repeated(12).trimmed());
    // The stored column keeps only the first 50 characters.
    EXPECT_EQ(rows[2].toArray()[8].toString(), QString("Годен. ").repeated(12).left(50));
    // Column 12, ConclusionBy, names who wrote the conclusion.
    EXPECT_FALSE(rows[1].toArray()[12].toString().isEmpty()) << "the writer";
    // Column 13, ConclusionAt, is an ISO time in UTC.
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$")
                    .match(rows[1].toArray()[13].toString())
                    .hasMatch())
        << rows[1].toArray()[13].toString().toStdString();
    // Row 3 was never concluded, so its ConclusionBy is empty.
    EXPECT_EQ(rows[3].toArray()[12].toString(), "") << "never concluded: nobody";
    EXPECT_EQ(rows[1].toArray()[2].toString(), "Обшивка крыла, панель 3");

    // The filter options choose the rows as for results.
    ASSERT_EQ(Run("export-csv --program impedance --search 'ТРЕЩИНА' --sort Number:desc -o " + csv).Exit, 0);
    // Only row 1's conclusion contains ТРЕЩИНА, so the header plus one row remain.
    rows = read(csv);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].toArray()[0].toString(), "1");

    // Nothing is written where the folder is missing, and the failure says so.
    TCommandRun missing = Run("export-csv --program impedance -o " + (Root / "no" / "out.csv").string());
    // The export fails with exit 1 and names the path it could not write.
    EXPECT_EQ(missing.Exit, 1) << missing.Output;
    EXPECT_NE(missing.Output.find((Root / "no" / "out.csv").string()), std::string::npos) << missing.Output;
    // Without -o the export is a usage error.
    EXPECT_EQ(Run("export-csv --program impedance").Exit, 2);
}
