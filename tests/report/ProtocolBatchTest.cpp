// Many protocols as one PDF: the row lists a user types, the rows they name, one page per row read
// back with poppler's tools, and runs that stop (cancelled, a row gone, a folder that cannot be
// written) leaving no document behind and an older file as it was.
#include "ProtocolBatch.h"

#include "Error.h"
#include "Language.h"
#include "ResultsDatabase.h"
#include "ResultsTable.h"

#include "RunCommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Wraps a path in single quotes so the shell that RunCommand starts reads a path with spaces as
// one argument.
std::string Quote(const QString& path) {
    return "'" + path.toStdString() + "'";
}

// The text of one page of a PDF.
std::string PageText(const QString& pdf, int page) {
    // With -f and -l set to the same number, pdftotext extracts only that page, and the trailing
    // "-" sends the text to standard output, which comes back in Output.
    return RunCommand("pdftotext -enc UTF-8 -f " + std::to_string(page) + " -l " + std::to_string(page) +
                      " " + Quote(pdf) + " -")
        .Output;
}

// Returns the number pdfinfo prints after "Pages:", or -1 when that label is absent. The offset 6
// is the label's length, and std::stoi skips the spaces that follow it.
int Pages(const QString& pdf) {
    std::string info = RunCommand("pdfinfo " + Quote(pdf)).Output;
    size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

// Returns the whole file, or an empty array when it cannot be opened, so a missing file never
// equals a non-empty expected content.
QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test gets a fresh temporary folder holding a results database with one Impedance2 table of
// eleven rows.
class ProtocolBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        Language.Apply(TLanguage::English);
        TResultsOptions options;
        // The database file goes in Dir's "Bases" folder, which is created before Open is called.
        options.DatabaseName = TResultsDatabase::DefaultFile(Dir.filePath("Bases"));
        QDir().mkpath(Dir.filePath("Bases"));
        Db = std::make_unique<TResultsDatabase>(options);
        ASSERT_TRUE(Db->Open());
        // OpenTable returns a reference owned by Db, so Table stays valid only while Db lives.
        Table = &Db->OpenTable("Impedance2");
        ASSERT_EQ(Table->State(), TTableState::Ready);
        // All twelve appends share this one transaction, committed after the loop.
        TResultsTransaction tx(Table->Connection());
        // Rows numbered 1..12; Number 7 was deleted, so the numbers have a gap as after a deletion.
        for (int64_t seq = 1; seq <= 12; ++seq) {
            TResultRow r;
            r.Seq = seq;
            // RecordKey and ID run from "key1" to "key12", unique per row.
            r.RecordKey = QString("key%1").arg(seq);
            r.ID = r.RecordKey;
            r.Number = QString::number(seq);
            // Two-digit padding gives "Part-01-name" rather than "Part-1-name", so no name is a
            // substring of another, e.g. "Part-1" inside "Part-12". The page checks rely on this.
            r.Name = QString("Part-%1-name").arg(seq, 2, 10, QChar('0'));
            r.DateTime = QString("%1.01.2012 10:00:00").arg(seq, 2, 10, QChar('0'));
            r.DeviceNumber = "00042";
            // Width 4 by Height 3 makes 12 cells, matching the 12 image bytes set below.
            r.Width = 4;
            r.Height = 3;
            r.Step = 2;
            r.Image = QByteArray(12, char(seq % 3));
            r.Conclusion = "_";
            ASSERT_TRUE(Table->Append(r));
        }
        tx.Commit();
        ASSERT_TRUE(Table->DeleteRowBySeq(7));
    }

    // The Seq of every row in table order.
    std::vector<int64_t> All() { return FoundRowSeqs(*Table, TResultsFilter(), TResultsSort()); }
    // Names of the files in the folder.
    QStringList Files(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

    // Members are destroyed in reverse order: Db closes before Dir removes the folder that holds
    // its file.
    QTemporaryDir Dir;
    TLanguage Language;
    std::unique_ptr<TResultsDatabase> Db;
    TResultsTable* Table = nullptr;
};

} // namespace

// A case lists either the ranges expected, in the order typed, or a fragment of the refusal's
// reason.
TEST(RowNumbers, AListIsReadOrRefusedWithTheReason) {
    struct TCase {
        const char* Text;
        std::vector<std::pair<int64_t, int64_t>> Ranges; // empty: refused
        const char* Why = "";
    } cases[] = {
        {"1", {{1, 1}}},
        {"1,5,9-20", {{1, 1}, {5, 5}, {9, 20}}},
        {" 3 - 4 , 2 ", {{3, 4}, {2, 2}}},
        {"999999", {{999999, 999999}}},
        {"4-4", {{4, 4}}},
        {"", {}, "no rows"},
        {"  ", {}, "no rows"},
        {"1,,2", {}, "empty item"},
        {"1,", {}, "empty item"},
        {"0", {}, "from 1"},
        {"0-3", {}, "from 1"},
        {"20-9", {}, "backwards"},
        {"1000000", {}, "up to 999999"},
        {"99999999999999999999", {}, "not a row number"},
        {"-3", {}, "not a row number"},
        {"3-", {}, "not a row number"},
        {"1-2-3", {}, "not a row number"},
        {"+3", {}, "not a row number"},
        {"a", {}, "not a row number"},
        {"1;2", {}, "not a row number"},
        {"１", {}, "not a row number"}, // a full-width digit
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        TRowNumbers numbers;
        QString why;
        // fromUtf8 is needed because the full-width digit case is UTF-8 inside a narrow literal.
        bool read = ParseRowNumbers(QString::fromUtf8(c.Text), numbers, why);
        // A case counts as accepted exactly when it lists ranges, so any accepted text must yield
        // at least one range.
        ASSERT_EQ(read, !c.Ranges.empty()) << why.toStdString();
        if (!read) {
            // Only a fragment of the reason is matched, so its full wording can change without
            // breaking the test.
            EXPECT_NE(why.toStdString().find(c.Why), std::string::npos) << why.toStdString();
            continue;
        }
        std::vector<std::pair<int64_t, int64_t>> ranges;
        // Ranges stay as typed: " 3 - 4 , 2 " gives {3,4} then {2,2}, neither sorted nor merged.
        // Overlaps and order are resolved later by ListedRowSeqs.
        for (const TRowNumbers::TRange& r : numbers.Ranges)
            ranges.emplace_back(r.First, r.Last);
        EXPECT_EQ(ranges, c.Ranges);
    }
}

TEST_F(ProtocolBatchTest, ListedNumbersNameTheirRowsInTheSortOrder) {
    struct TCase {
        const char* List;
        const char* Sort;
        std::vector<int64_t> Seqs; // empty: refused
        const char* Why = "";
    } cases[] = {
        {"3", "", {3}},
        {"9-12,1", "", {1, 9, 10, 11, 12}},
        {"2-4,3,4", "", {2, 3, 4}}, // overlaps are one selection
        {"6-8", "", {6, 8}},        // a range takes the rows it holds
        {"1-3", "Number:desc", {3, 2, 1}},
        {"1-999999", "", {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12}},
        {"7", "", {}, "has no row 7"},
        {"2,7", "", {}, "has no row 7"},
        {"13-20", "", {}, "has no row numbered 13 to 20"},
    };
    // Results follow the table's sort, not the order typed: "9-12,1" yields 1 first. A single
    // number without a row refuses the whole list ("2,7"), while a range simply skips the gap
    // ("6-8").
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.List);
        TRowNumbers numbers;
        QString why;
        // Every list here parses, so any refusal comes from rows missing in the table.
        ASSERT_TRUE(ParseRowNumbers(c.List, numbers, why));
        TResultsSort sort;
        if (*c.Sort) {
            ASSERT_TRUE(ParseResultsSort(c.Sort, sort, why));
        }
        std::vector<int64_t> seqs;
        // On refusal seqs must stay empty, because it is compared with the empty expectation
        // below.
        bool listed = ListedRowSeqs(*Table, numbers, sort, seqs, why);
        EXPECT_EQ(listed, !c.Seqs.empty()) << why.toStdString();
        EXPECT_EQ(seqs, c.Seqs);
        if (!listed) {
            EXPECT_NE(why.toStdString().find(c.Why), std::string::npos) << why.toStdString();
        }
    }
}

// Progress is reported before the first page and after each page, so three rows give four calls,
// from (0,3) to (3,3). Returning true lets the run go on.
TEST_F(ProtocolBatchTest, EachRowGetsItsOwnPageInTheOrderGiven) {
    QString pdf = Dir.filePath("batch.pdf");
    // The pages must follow this order, 12 then 1 then 5, not the table's.
    std::vector<int64_t> seqs = {12, 1, 5};
    std::vector<std::pair<int64_t, int64_t>> steps;
    TProtocolBatch batch(*Table, TProtocolProgram::Impedance, seqs);
    EXPECT_EQ(batch.WritePdf(pdf,
                             [&](int64_t done, int64_t total) {
                                 steps.emplace_back(done, total);
                                 return true;
                             }),
              TBatchEnd::Done);
    std::vector<std::pair<int64_t, int64_t>> expected = {{0, 3}, {1, 3}, {2, 3}, {3, 3}};
    EXPECT_EQ(steps, expected);
    ASSERT_EQ(Pages(pdf), 3);
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        std::string text = PageText(pdf, page);
        EXPECT_NE(text.find(MakeProtocolTitle(TProtocolProgram::Impedance).toStdString()), std::string::npos)
            << text;
        // All twelve names are checked on every page, including the deleted row 7; only the name
        // of seqs[page-1] may appear.
        for (int64_t seq = 1; seq <= 12; ++seq) {
            std::string name = QString("Part-%1-name").arg(seq, 2, 10, QChar('0')).toStdString();
            EXPECT_EQ(text.find(name) != std::string::npos, seq == seqs[size_t(page - 1)]) << name;
        }
    }
    // Files lists hidden files too, so a temporary file left beside the PDF would fail here. The
    // Bases folder is not a file.
    EXPECT_EQ(Files(Dir.path()), QStringList{"batch.pdf"});
}

TEST_F(ProtocolBatchTest, AStoppedRunLeavesNoDocumentAndTheOlderFileAsItWas) {
    const QByteArray older = "an older file the user keeps";
    struct TCase {
        const char* What;
        bool OlderFile;
        std::function<bool(int64_t done, int64_t total)> Step;
        const char* Error; // empty: cancelled
    } cases[] = {
        {"cancelled halfway", true, [](int64_t done, int64_t) { return done < 5; }, ""},
        {"cancelled halfway, no older file", false, [](int64_t done, int64_t) { return done < 5; }, ""},
        {"cancelled after the last page", true, [](int64_t done, int64_t total) { return done < total; }, ""},
        {"a row deleted meanwhile", true,
         [this](int64_t done, int64_t) {
             if (done == 3)
                 Table->DeleteRowBySeq(9);
             return true;
         },
         "IDS_ProtocolRowGone"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case writes into its own temporary folder, so leftovers from one case cannot affect
        // the next.
        QTemporaryDir out;
        QString pdf = out.filePath("protocols.pdf");
        if (c.OlderFile) {
            QFile f(pdf);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(older);
        }
        // All() gives eleven seqs. With "done < 5" the run stops at the call with done 5. With
        // "done < total" it stops only at (11,11), after every page is made, and still ends
        // Cancelled with nothing written.
        TProtocolBatch batch(*Table, TProtocolProgram::EddyCurrent, All());
        // A non-empty Error means WritePdf must throw TKestaError with that id; reaching
        // ADD_FAILURE means it returned normally instead.
        if (*c.Error) {
            try {
                batch.WritePdf(pdf, c.Step);
                ADD_FAILURE() << "no error";
            } catch (const TKestaError& e) {
                EXPECT_EQ(e.Message.Id, c.Error);
            }
        } else {
            EXPECT_EQ(batch.WritePdf(pdf, c.Step), TBatchEnd::Cancelled);
        }
        EXPECT_EQ(Files(out.path()), c.OlderFile ? QStringList{"protocols.pdf"} : QStringList{});
        if (c.OlderFile) {
            EXPECT_EQ(Bytes(pdf), older);
        }
    }
}

TEST_F(ProtocolBatchTest, AFolderThatCannotBeWrittenIsReportedAndKeptAsItWas) {
    QString missing = Dir.filePath("no such folder/protocols.pdf");
    try {
        // An empty std::function is passed as the progress callback.
        TProtocolBatch(*Table, TProtocolProgram::Impedance, All()).WritePdf(missing, {});
        ADD_FAILURE() << "no error";
    } catch (const TKestaError& e) {
        EXPECT_EQ(e.Message.Id, "IDS_PdfSaveError");
    }
    // The missing folder must not be created by the failed write.
    EXPECT_FALSE(QFileInfo::exists(Dir.filePath("no such folder")));

    // The superuser ignores permission bits, so the 0555 folder would not block the write.
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into any folder";
    QString folder = Dir.filePath("locked");
    ASSERT_TRUE(QDir().mkpath(folder));
    QString pdf = folder + "/protocols.pdf";
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("older");
    }
    // Mode 0555 removes write permission on the folder, so no file can be created or renamed in
    // it, while the existing file stays readable.
    ASSERT_EQ(chmod(folder.toLocal8Bit().constData(), 0555), 0);
    TProtocolBatch batch(*Table, TProtocolProgram::Impedance, All());
    try {
        batch.WritePdf(pdf, {});
        ADD_FAILURE() << "no error";
    } catch (const TKestaError& e) {
        EXPECT_EQ(e.Message.Id, "IDS_PdfSaveError");
        // The message's first argument is the target path as given.
        EXPECT_EQ(e.Message.Args.at(0), pdf.toStdString());
    }
    // Write permission is restored so the checks below can read the folder and QTemporaryDir can
    // remove it.
    chmod(folder.toLocal8Bit().constData(), 0755);
    EXPECT_EQ(Bytes(pdf), "older");
    EXPECT_EQ(Files(folder), QStringList{"protocols.pdf"});
}
