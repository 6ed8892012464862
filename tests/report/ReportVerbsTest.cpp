// kestactl cscan and report on the demo detector's synchronised results.
#include "ArcDefs.h"
#include "ArchiveSync.h"
#include "CscanView.h"
#include "FlawRecord.h"
#include "Language.h"
#include "ResultsDatabase.h"
#include "SimStore.h"

#include "RunCommand.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ReportVerbs : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(InitSimFolder(Path("sim"), "demo", error)) << error;
        ASSERT_EQ(Run("sync --yes").Exit, 0);
    }

    std::string Path(const char* name) const { return Dir.filePath(name).toStdString(); }
    // Standard output only, unless asked for both.
    TCommandRun Run(const std::string& args, bool withErrors = false) {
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
        if (ArcDefsList.empty())
            BuildArcDefsList(DecodeFlawRecord);
        OpenInspectionTables(db, ArcDefsList);
        for (const TResultRow& r : db.Table(InspectionTableName(ArcDefsList[size_t(program)], 0))->Rows())
            if (r.Number == "1")
                return r;
        ADD_FAILURE() << "no row 1";
        return {};
    }

    QTemporaryDir Dir;
};

} // namespace

TEST_F(ReportVerbs, CscanWritesThePictureTheWindowDrawsAndPrintsTheCaptions) {
    TLanguage language;
    language.Apply(TLanguage::Russian);
    for (auto [program, index] : {std::pair{"impedance", 0}, std::pair{"eddy", 1}}) {
        SCOPED_TRACE(program);
        TResultRow row = FirstRow(index);
        ASSERT_GT(row.Width, 0);
        TCscanView view;
        view.Load(row.Width, row.Height, row.Step, row.Image);
        QImage expected = view.Picture().convertToFormat(QImage::Format_RGB32);

        TCommandRun run =
            Run(std::string("--lang ru cscan --program ") + program + " --row 1 -o " + Path("c.png"));
        ASSERT_EQ(run.Exit, 0) << run.Output;
        EXPECT_EQ(run.Output, (view.CaptX() + "\n" + view.CaptY() + "\n").toStdString());
        EXPECT_NE(run.Output.find(" мм\n"), std::string::npos);
        QImage written = QImage(Dir.filePath("c.png")).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(written.size(), QSize(305, 305));
        EXPECT_TRUE(written == expected);
        // Something is marked on the demo maps, so the comparison covers cells, not just the grid.
        EXPECT_LT(row.Image.count(char(0)), row.Image.size());
    }
    TCommandRun english = Run("--lang en cscan --program eddy --row 1 -o " + Path("e.png"));
    EXPECT_NE(english.Output.find(" mm\n"), std::string::npos) << english.Output;
}

TEST_F(ReportVerbs, ReportWritesTheProtocolAsPdfAndRefusesUnknownRows) {
    TCommandRun run = Run("--lang en report --program impedance --row 1 -o " + Path("p.pdf"));
    ASSERT_EQ(run.Exit, 0) << run.Output;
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
    const TCase refused[] = {{"report --program impedance --row 99 -o x.pdf", 1},
                             {"cscan --program impedance --row 99 -o x.png", 1},
                             {"report --program other --row 1 -o x.pdf", 2},
                             {"cscan --program eddy --row 1", 2},
                             {"cscan --program eddy --row 1 -o /nonexistent-folder/c.png", 1},
                             {"report --program eddy --row 1 -o /nonexistent-folder/r.pdf", 1}};
    for (const TCase& c : refused) {
        TCommandRun r = Run(c.Args, true);
        EXPECT_EQ(r.Exit, c.Exit) << c.Args << "\n" << r.Output;
    }
}
