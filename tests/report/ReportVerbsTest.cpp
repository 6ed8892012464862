// kestactl cscan and report on the demo detector's synchronised results.
#include "ArcDefs.h"
#include "ArchiveSync.h"
#include "CscanView.h"
#include "FlawRecord.h"
#include "Language.h"
#include "ResultsDatabase.h"
#include "SimStore.h"

#include "RunCommand.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <sstream>

#include <gtest/gtest.h>

namespace {

// Fixture: each test gets its own temporary folder with a simulator folder made from the "demo"
// preset and a Bases folder filled by "sync --yes". Every verb then reads the same synchronised
// results, and nothing is shared between tests except ArcDefsList.
class ReportVerbs : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(InitSimFolder(Path("sim"), "demo", error)) << error;
        // The later verbs and FirstRow read the tables this sync writes, so a failed sync must
        // stop the test here.
        ASSERT_EQ(Run("sync --yes").Exit, 0);
    }

    // Resolves a name inside the temporary folder and returns it as a std::string for building
    // command lines.
    std::string Path(const char* name) const { return Dir.filePath(name).toStdString(); }
    // Standard output only, unless asked for both.
    TCommandRun Run(const std::string& args, bool withErrors = false) {
        // The redirections sit inside the parentheses, so they apply to kestactl itself. Stdin
        // from /dev/null means a verb that asks a question gets end of input instead of waiting.
        // Unless withErrors is set, the error stream is dropped, and the refusal tests look for
        // their messages in Output.
        return RunCommand("(" + std::string(KESTACTL_PATH) + " --simulator " + Path("sim") + " --bases " +
                          Path("Bases") + " " + args + " </dev/null" + (withErrors ? "" : " 2>/dev/null") +
                          ")");
    }

    // Row 1 of a program's table, read from the database the verbs wrote.
    TResultRow FirstRow(int program) {
        TResultsOptions options;
        options.DatabaseName = TResultsDatabase::DefaultFile(Dir.filePath("Bases"));
        TResultsDatabase db(options);
        EXPECT_TRUE(db.Open());
        // ArcDefsList is a global list filled on first use; the guard keeps later calls from
        // building it a second time.
        if (ArcDefsList.empty())
            BuildArcDefsList(DecodeFlawRecord);
        OpenInspectionTables(db, ArcDefsList);
        // The program index selects the entry in ArcDefsList, so 0 is impedance and 1 is eddy, as
        // the cscan test pairs them. Number is compared as text, so the row must be stored as "1".
        for (const TResultRow& r : db.Table(InspectionTableName(ArcDefsList[size_t(program)], 0))->Rows())
            if (r.Number == "1")
                return r;
        // An empty row has no width, so the caller's ASSERT_GT on Width stops that case after this
        // message.
        ADD_FAILURE() << "no row 1";
        return {};
    }

    QTemporaryDir Dir;
};

} // namespace

TEST_F(ReportVerbs, CscanWritesThePictureTheWindowDrawsAndPrintsTheCaptions) {
    TLanguage language;
    // The view's captions come from the in-process language. It must match the "--lang ru" given
    // to the command, or the caption comparison fails even when both sides are right.
    language.Apply(TLanguage::Russian);
    for (auto [program, index] : {std::pair{"impedance", 0}, std::pair{"eddy", 1}}) {
        SCOPED_TRACE(program);
        TResultRow row = FirstRow(index);
        ASSERT_GT(row.Width, 0);
        TCscanView view;
        view.Load(row.Width, row.Height, row.Step, row.Image);
        // Both pictures are brought to RGB32 so that == compares pixels. Otherwise a PNG loaded in
        // another format would differ.
        QImage expected = view.Picture().convertToFormat(QImage::Format_RGB32);

        TCommandRun run =
            Run(std::string("--lang ru cscan --program ") + program + " --row 1 -o " + Path("c.png"));
        ASSERT_EQ(run.Exit, 0) << run.Output;
        EXPECT_EQ(run.Output, (view.CaptX() + "\n" + view.CaptY() + "\n").toStdString());
        EXPECT_NE(run.Output.find(" мм\n"), std::string::npos);
        QImage written = QImage(Dir.filePath("c.png")).convertToFormat(QImage::Format_RGB32);
        // The written picture is 305 by 305 for both demo rows.
        ASSERT_EQ(written.size(), QSize(305, 305));
        EXPECT_TRUE(written == expected);
        // Something is marked on the demo maps, so the comparison covers cells, not just the grid.
        EXPECT_LT(row.Image.count(char(0)), row.Image.size());
    }
    // The same eddy row in English switches the unit suffix of the captions to " mm".
    TCommandRun english = Run("--lang en cscan --program eddy --row 1 -o " + Path("e.png"));
    EXPECT_NE(english.Output.find(" mm\n"), std::string::npos) << english.Output;
}

TEST_F(ReportVerbs, ReportWritesTheProtocolAsPdfAndRefusesUnknownRows) {
    TCommandRun run = Run("--lang en report --program impedance --row 1 -o " + Path("p.pdf"));
    ASSERT_EQ(run.Exit, 0) << run.Output;
    // pdftotext writes the extracted UTF-8 text to standard output ("-"), which RunCommand returns
    // as Output.
    std::string text = RunCommand("pdftotext -enc UTF-8 " + Path("p.pdf") + " -").Output;
    EXPECT_NE(text.find("KESTA-C, Ultrasonic Flaw Detector, Testing protocol"), std::string::npos) << text;
    EXPECT_NE(text.find("\n_\n"), std::string::npos) << text;

    TCommandRun ru = Run("--lang ru report --program eddy --row 1 -o " + Path("r.pdf"));
    ASSERT_EQ(ru.Exit, 0) << ru.Output;
    text = RunCommand("pdftotext -enc UTF-8 " + Path("r.pdf") + " -").Output;
    EXPECT_NE(text.find("КЕСТА-С, Вихретоковый дефектоскоп, Протокол контроля"), std::string::npos) << text;

    struct TCase {
        const char* Args;
        int Exit;
    };
    // The exit codes split into two kinds. A well-formed request that cannot be met, such as an
    // absent row 99 or an output folder that does not exist, exits 1. Bad arguments, such as an
    // unknown program or a missing -o, exit 2.
    const TCase refused[] = {{"report --program impedance --row 99 -o x.pdf", 1},
                             {"cscan --program impedance --row 99 -o x.png", 1},
                             {"report --program other --row 1 -o x.pdf", 2},
                             {"cscan --program eddy --row 1", 2},
                             {"cscan --program eddy --row 1 -o /nonexistent-folder/c.png", 1},
                             {"report --program eddy --row 1 -o /nonexistent-folder/r.pdf", 1}};
    for (const TCase& c : refused) {
        // withErrors keeps the error stream, so a failing case prints the verb's own message.
        TCommandRun r = Run(c.Args, true);
        EXPECT_EQ(r.Exit, c.Exit) << c.Args << "\n" << r.Output;
    }
}

namespace {

// Reads the number after pdfinfo's "Pages:" label; std::stoi skips the spaces after those 6
// characters. Returns -1 when no such line is printed, for example when the file was not written.
int PdfPages(const std::string& pdf) {
    std::string info = RunCommand("pdfinfo '" + pdf + "'").Output;
    size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

// Field k (0-based) of a tab-separated line of results.
std::string FieldOf(const std::string& line, int k) {
    std::istringstream in(line);
    std::string field;
    for (int i = 0; i <= k; ++i)
        std::getline(in, field, '\t');
    return field;
}

// The lines of results after its heading.
std::vector<std::string> RowLines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    std::string line;
    // The first line is the heading and is read only to be dropped; empty output gives an empty
    // list.
    std::getline(in, line);
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::string FileText(const std::string& path) {
    QFile f(QString::fromStdString(path));
    // "<missing>" makes a vanished file fail the comparison with a readable value instead of an
    // empty string.
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
}

} // namespace

TEST_F(ReportVerbs, ReportRowsWritesAPagePerListedRowAndRefusesBadListsLeavingTheFileAlone) {
    // The demo's eddy-current table, numbered 1..n by the synchronisation.
    TCommandRun listed = Run("results --program eddy");
    ASSERT_EQ(listed.Exit, 0) << listed.Output;
    const std::vector<std::string> lines = RowLines(listed.Output);
    const int rows = int(lines.size());
    // At least 3 rows are needed, because the good cases name rows 2 and 3.
    ASSERT_GE(rows, 3) << listed.Output;
    const std::string all = "1-" + std::to_string(rows);

    struct TPages {
        std::string Rows;
        int Pages;
    } good[] = {
        {"1", 1}, {"1,3", 2}, {"2-3,3,2", 2}, {all, rows}, {"1-999999", rows},
    };
    for (const TPages& c : good) {
        SCOPED_TRACE(c.Rows);
        const std::string pdf = Path("rows.pdf");
        TCommandRun r = Run("--lang en report --program eddy --rows " + c.Rows + " -o " + pdf, true);
        ASSERT_EQ(r.Exit, 0) << r.Output;
        EXPECT_EQ(PdfPages(pdf), c.Pages);
        // The verb reports how many protocols it wrote. withErrors is set so the check finds the
        // message on either stream.
        EXPECT_NE(r.Output.find("Saved " + std::to_string(c.Pages) + " protocols"), std::string::npos)
            << r.Output;
    }
    // The pages follow --sort: the last row first.
    const std::string sorted = Path("sorted.pdf");
    // Number:desc reverses the results order, so page 1 must show field 1 of the last listed row.
    ASSERT_EQ(Run("report --program eddy --rows " + all + " --sort Number:desc -o " + sorted).Exit, 0);
    const std::string first = RunCommand("pdftotext -enc UTF-8 -f 1 -l 1 " + sorted + " -").Output;
    EXPECT_NE(first.find(FieldOf(lines.back(), 1)), std::string::npos) << first;

    // Refused lists and combinations: the reason is said, and an earlier file stays as it was.
    struct TRefused {
        std::string Args;
        int Exit;
        std::string Says;
    } refused[] = {
        {"--rows 0", 2, "numbered from 1"},
        {"--rows 3-1", 2, "runs backwards"},
        {"--rows 1,,2", 2, "empty item"},
        {"--rows x", 2, "not a row number"},
        {"--rows 1000000", 2, "up to 999999"},
        {"--rows ''", 2, "needs a value"},
        {"--rows 1 --rows 2", 2, "given twice"},
        {"--rows 1 --search a", 2, "give one"},
        {"--rows 1 --row 1", 2, "give one"},
        {"--row 1 --sort Name", 2, "--sort"},
        {"--rows 1 --sort Colour", 2, "not a column"},
        {"--rows 99999", 1, "has no row 99999"},
        {"--rows 1," + std::to_string(rows + 5), 1, "has no row " + std::to_string(rows + 5)},
        {"--rows " + std::to_string(rows + 1) + "-" + std::to_string(rows + 9), 1, "has no row numbered"},
        {"--search no-such-part-anywhere", 1, "no rows"},
        {"--from 2031-02-30", 2, "--from"},
    };
    // kept.pdf is filled with known text first, so each refusal can be checked to leave an earlier
    // output file untouched.
    const std::string kept = Path("kept.pdf");
    {
        QFile f(QString::fromStdString(kept));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier protocols");
    }
    for (const TRefused& c : refused) {
        SCOPED_TRACE(c.Args);
        TCommandRun r = Run("report --program eddy " + c.Args + " -o " + kept, true);
        EXPECT_EQ(r.Exit, c.Exit) << r.Output;
        EXPECT_NE(r.Output.find(c.Says), std::string::npos) << r.Output;
        EXPECT_EQ(FileText(kept), "earlier protocols");
    }
    // No file starting with "kept.pdf" may be left beside it, which means no partial or temporary
    // output remains after the refusals.
    EXPECT_EQ(QDir(Dir.path()).entryList({"kept.pdf*"}, QDir::Files | QDir::Hidden), QStringList{"kept.pdf"});
}

TEST_F(ReportVerbs, ReportWithFilterOptionsPrintsEveryRowFoundAndOnlyThose) {
    // The rows results finds are the pages report writes, in the same order.
    for (const char* filter : {"", "--search 1", "--no-conclusion --sort DateTime:desc"}) {
        SCOPED_TRACE(filter);
        TCommandRun found = Run(std::string("results --program impedance ") + filter);
        ASSERT_EQ(found.Exit, 0) << found.Output;
        std::vector<std::string> names;
        for (const std::string& line : RowLines(found.Output))
            names.push_back(FieldOf(line, 1));
        // A filter that finds no rows is skipped, since report refuses an empty selection instead
        // of writing an empty file.
        if (names.empty())
            continue;
        const std::string pdf = Path("found.pdf");
        TCommandRun r = Run(std::string("report --program impedance ") + filter + " -o " + pdf);
        ASSERT_EQ(r.Exit, 0) << r.Output;
        ASSERT_EQ(PdfPages(pdf), int(names.size()));
        for (size_t page = 1; page <= names.size(); ++page) {
            std::string text = RunCommand("pdftotext -enc UTF-8 -f " + std::to_string(page) + " -l " +
                                          std::to_string(page) + " " + pdf + " -")
                                   .Output;
            // Page p must contain field 1 of the p-th results line, which checks both the
            // selection and its order.
            EXPECT_NE(text.find(names[page - 1]), std::string::npos) << page << ": " << names[page - 1];
        }
    }
}
