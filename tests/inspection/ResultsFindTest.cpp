// Finding result rows in the database: free text whatever the letter case (Cyrillic included),
// the inspection date range, the device, rows without a conclusion, and the order numbers and
// dates sort in; the same on both engines. Also older tables brought up to date for it, and the
// CSV export of what was found.
#include "Error.h"
#include "ResultsCsv.h"
#include "ResultsFilter.h"
#include "ResultsFixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// One row to put in the table, with its fields as text the way the detector stores them; the
// defaulted members let most rows in the lists give only name, date, device and conclusion.
struct TFixtureRow {
    const char* Name;
    const char* DateTime;
    const char* Device;
    const char* Conclusion;
    const char* Probe = "ВТП-1, 00001";
    const char* Number = nullptr; // Seq when not given
    // Stays 1 unless a row sets it, as the sort by Width does, so width plays no part in the other
    // tests.
    int Width = 1;
};

// Names tell the rows apart; each has a reason to be here.
const std::vector<TFixtureRow> Fixture = {
    {"Обшивка крыла", "15.03.2010 10:20:00", "00042", "ТРЕЩИНА у заклёпки"},
    {"ЛОПАТКА 7", "31.03.2010 23:59:59", "00042", "_", "ИП-12, 01201"},
    {"Диск, обод", "01.04.2010 00:00:00", "00007", ""},
    {"Wing skin", "28.02.2010 12:00:00", "00042", "Fit"},
    {"Невозможная дата", "31.02.2010 10:00:00", "00042", "_"},
    {"Без даты", "", "00007", " _ "},
    {"Износ 50%", "01.03.2010 00:00:00", "12345", "годен"},
    {"Износ 501", "20.12.2009 08:00:00", "12345", "Годен, но"},
    {"a_b", "05.01.2011 09:00:00", "7", "x"},
    {"axb", "15.03.2010 25:61:00", "00042", "y"},
};

// Turns a fixture row into a full result row numbered seq: RecordKey and ID are "key" followed by
// seq, and the image is seq bytes each equal to seq, so seq 3 gives three 0x03 bytes and every
// row's C-scan differs in size and content.
TResultRow Make(int64_t seq, const TFixtureRow& s) {
    TResultRow r;
    r.Seq = seq;
    r.RecordKey = QString("key%1").arg(seq);
    r.ID = r.RecordKey;
    // A null Number falls back to the sequence, so the third row of a list gets Number "3", which
    // is what SetConclusion("3", ...) finds later.
    r.Number = s.Number ? QString::fromUtf8(s.Number) : QString::number(seq);
    r.Name = QString::fromUtf8(s.Name);
    r.DateTime = QString::fromUtf8(s.DateTime);
    r.Image = QByteArray(int(seq), char(seq));
    r.Width = s.Width;
    r.Height = 1;
    r.Step = 1;
    r.DeviceNumber = QString::fromUtf8(s.Device);
    r.Conclusion = QString::fromUtf8(s.Conclusion);
    r.ProbeName = QString::fromUtf8(s.Probe);
    r.SliderNum = "00002";
    return r;
}

// Appends the rows in list order inside one transaction, numbering them from 1 as they come; in
// Fixture that makes "Диск, обод" Seq 3 and "Wing skin" Seq 4.
void Fill(TResultsTable& t, const std::vector<TFixtureRow>& fixtureRows) {
    TResultsTransaction tx(t.Connection());
    int64_t seq = 0;
    for (const TFixtureRow& s : fixtureRows)
        ASSERT_TRUE(t.Append(Make(++seq, s)));
    tx.Commit();
}

// Keeps the order the rows came in, so comparing lists checks the order of the rows as well as
// which rows were found.
QStringList Names(const std::vector<TResultRow>& rows) {
    QStringList names;
    for (const TResultRow& r : rows)
        names << r.Name;
    return names;
}

// A text not in yyyy-MM-dd gives an invalid QDate; the tests pass only well-formed days.
QDate Day(const char* iso) {
    return QDate::fromString(iso, "yyyy-MM-dd");
}

// Each test in this suite runs once per engine; SetUp skips it, with the fixture's reason, when f
// reports that engine unavailable, so the other engine's half still runs.
class ResultsFind : public ::testing::TestWithParam<TTestEngine> {
protected:
    void SetUp() override {
        if (!f.Available())
            GTEST_SKIP() << TResultsFixture::SkipReason();
    }
    // f is built from the test's parameter before SetUp runs, so every Open and Exec in a test
    // goes to the engine of that instantiation.
    TResultsFixture f{GetParam()};
};

} // namespace

// Both engines are listed; EngineName gives each instance its name in the test output.
INSTANTIATE_TEST_SUITE_P(Engines, ResultsFind, ::testing::Values(TTestEngine::Sqlite, TTestEngine::Postgres),
                         EngineName);

TEST_P(ResultsFind, EachFilterFindsItsRowsAndCountsThem) {
    auto db = f.Open();
    TResultsTable& t = db->OpenTable("Impedance2");
    ASSERT_EQ(t.State(), TTableState::Ready) << t.Problem().toStdString();
    Fill(t, Fixture);
    // A filter on free text alone, every other field left as TResultsFilter sets it.
    auto search = [](const char* text) {
        TResultsFilter filter;
        filter.Search = QString::fromUtf8(text);
        return filter;
    };
    // A null pointer leaves that end as a null QDate, which the cases treat as an open end: from
    // 2010-04-01 with no end still finds the 2011 row "a_b".
    auto range = [](const char* from, const char* to) {
        TResultsFilter filter;
        filter.From = from ? Day(from) : QDate();
        filter.To = to ? Day(to) : QDate();
        return filter;
    };
    // several starts as the March range and then gains the device and the no-conclusion condition,
    // so all three must hold at once: of the four March rows only "ЛОПАТКА 7" is on device 42 with
    // "_".
    TResultsFilter device42, device7, device0, without, several = range("2010-03-01", "2010-03-31");
    device42.Device = 42;
    device7.Device = 7;
    // Device 0 is still a filter, not an absent one: it finds nothing rather than every row.
    device0.Device = 0;
    without.NoConclusion = true;
    several.Device = 42;
    several.NoConclusion = true;
    struct TCase {
        const char* What;
        TResultsFilter Filter;
        QStringList Names;
    };
    // Each case lists its rows in table order. For March, 31.03 23:59:59 is in and 01.04 00:00:00
    // is out, "axb" counts by its date though its time 25:61 is invalid, and 31.02 matches no day
    // at all; "no filter" is read back from Rows(false), so it is all ten rows in table order.
    const std::vector<TCase> cases = {
        {"no filter", TResultsFilter(), Names(t.Rows(false))},
        {"lower case finds upper-case Cyrillic in a conclusion", search("трещина"), {"Обшивка крыла"}},
        {"upper case finds lower-case Cyrillic in a name", search("ОБШИВКА"), {"Обшивка крыла"}},
        {"ё is its own letter, found in any case", search("ЗАКЛЁПКИ"), {"Обшивка крыла"}},
        {"the probe is searched too", search("ип-12"), {"ЛОПАТКА 7"}},
        {"Latin letters fold too", search("WING"), {"Wing skin"}},
        {"both conclusions that say it", search("ГОДЕН"), {"Износ 50%", "Износ 501"}},
        {"a typed % is a percent sign", search("50%"), {"Износ 50%"}},
        {"a typed _ is an underscore", search("a_b"), {"a_b"}},
        {"no match across name and probe", search("крыла ВТП"), {}},
        {"March, both ends included",
         range("2010-03-01", "2010-03-31"),
         {"Обшивка крыла", "ЛОПАТКА 7", "Износ 50%", "axb"}},
        {"from a day on", range("2010-04-01", nullptr), {"Диск, обод", "a_b"}},
        {"up to a day", range(nullptr, "2010-02-28"), {"Wing skin", "Износ 501"}},
        {"a single day", range("2010-03-15", "2010-03-15"), {"Обшивка крыла", "axb"}},
        {"the device as stored with five digits or without", device7, {"Диск, обод", "Без даты", "a_b"}},
        {"a device with no rows", device0, {}},
        {"without conclusion: _ or empty",
         without,
         {"ЛОПАТКА 7", "Диск, обод", "Невозможная дата", "Без даты"}},
        {"all together", several, {"ЛОПАТКА 7"}},
    };
    // The count must agree with the list for every filter, so CountRows and FindRows cannot drift
    // apart on any condition.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(Names(t.FindRows(c.Filter, TResultsSort())), c.Names);
        EXPECT_EQ(t.CountRows(c.Filter), c.Names.size());
    }
    // Without a filter the count covers all ten rows, those with empty or impossible dates
    // included.
    EXPECT_EQ(t.CountRows(TResultsFilter()), int64_t(Fixture.size()));
    // Both "годен" rows match whatever their case; a limit of 1 keeps the one appended first.
    EXPECT_EQ(Names(t.FindRows(search("годен"), TResultsSort(), false, 1)), QStringList({"Износ 50%"}))
        << "a limit gives the first screen only";
}

TEST_P(ResultsFind, NumbersAndDatesSortAsNumbersAndDates) {
    auto db = f.Open();
    TResultsTable& t = db->OpenTable("Impedance2");
    // Numbers 10, 2, x, 1, 1 and widths 10, 2, 3, 100, 1 make text order differ from number order
    // ("10" sorts before "2" as text), and give "one" and "same day later" the same Number.
    Fill(t, {{"ten", "05.01.2011 09:00:00", "00042", "_", "p", "10", 10},
             {"two", "20.12.2010 08:00:00", "00042", "_", "p", "2", 2},
             {"bad date", "31.02.2010 10:00:00", "00042", "_", "p", "x", 3},
             {"one", "01.01.2010 23:00:00", "00042", "_", "p", "1", 100},
             {"same day later", "01.01.2010 23:30:00", "00042", "_", "p", "1", 1}});
    struct TCase {
        const char* Sort;
        QStringList Names;
    };
    // The non-numeric "x" and the impossible 31.02 sort after every real value both ways; the
    // column is matched whatever its case, as "number:desc" shows, and by Width the order follows
    // 1, 2, 3, 10, 100.
    const std::vector<TCase> cases = {
        {"Number", {"one", "same day later", "two", "ten", "bad date"}},
        {"number:desc", {"ten", "two", "same day later", "one", "bad date"}},
        {"DateTime", {"one", "same day later", "two", "ten", "bad date"}},
        {"DateTime:desc", {"ten", "two", "same day later", "one", "bad date"}},
        {"Width", {"same day later", "two", "bad date", "ten", "one"}},
        {"Name:asc", {"bad date", "one", "same day later", "ten", "two"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Sort);
        TResultsSort sort;
        QString why;
        // Every spelling here must be accepted, and why is printed if one is not.
        ASSERT_TRUE(ParseResultsSort(c.Sort, sort, why)) << why.toStdString();
        EXPECT_EQ(Names(t.FindRows(TResultsFilter(), sort)), c.Names);
    }
    // Refused: columns not offered for sorting (Image, Seq), an unknown direction and an empty
    // text; each refusal must come with a reason.
    for (const char* bad : {"Image", "Seq", "Number:down", ""}) {
        TResultsSort sort;
        QString why;
        EXPECT_FALSE(ParseResultsSort(bad, sort, why)) << bad;
        EXPECT_FALSE(why.isEmpty());
    }
}

// Rows with a real date come first whichever way, those without one after them; a screen cut by a
// limit anywhere, before, at or after the last dated row, is the start of that same order.
TEST_P(ResultsFind, ADateSortCutByALimitIsTheStartOfTheWholeOrder) {
    auto db = f.Open();
    TResultsTable& t = db->OpenTable("Impedance2");
    // Among device-42 rows four have a real date, while "no date a", "no date b" and the
    // impossible "bad day" have none; "other device" adds a fifth dated row when the device is not
    // filtered.
    Fill(t, {{"march", "01.03.2010 10:00:00", "00042", "_"},
             {"no date b", "", "00042", "_"},
             {"january", "01.01.2010 10:00:00", "00042", "_"},
             {"bad day", "31.02.2010 10:00:00", "00042", "_"},
             {"february", "01.02.2010 10:00:00", "00042", "_"},
             {"january too", "01.01.2010 10:00:00", "00042", "_"},
             {"other device", "01.01.2011 10:00:00", "00007", "_"},
             {"no date a", "", "00042", "_"}});
    TResultsFilter device;
    device.Device = 42;
    struct TCase {
        const char* What;
        TResultsFilter Filter;
        bool Descending;
        QStringList Names;
    };
    // Descending reverses the dated rows and the undated rows each on their own, but the dated
    // ones stay first: the undated ascend b, a, bad day and descend bad day, a, b.
    const std::vector<TCase> cases = {
        // Undated rows by their text, then table order.
        {"up",
         device,
         false,
         {"january", "january too", "february", "march", "no date b", "no date a", "bad day"}},
        {"down",
         device,
         true,
         {"march", "february", "january too", "january", "bad day", "no date a", "no date b"}},
        {"down, all devices",
         {},
         true,
         {"other device", "march", "february", "january too", "january", "bad day", "no date a",
          "no date b"}},
    };
    for (const TCase& c : cases) {
        const QStringList& whole = c.Names;
        // Limits 3 to 6 put the cut just before, at and after the last dated row (the fourth with
        // the device filter, the fifth without); the whole size and two beyond must give every
        // row, and -1 asks for no limit.
        for (int limit : {1, 3, 4, 5, 6, int(whole.size()), int(whole.size()) + 2, -1}) {
            SCOPED_TRACE(std::string(c.What) + ", limit " + std::to_string(limit));
            // QStringList::mid with a count past the end returns the whole list, so the expected
            // list is never padded.
            const QStringList expected = limit < 0 ? whole : whole.mid(0, limit);
            EXPECT_EQ(Names(t.FindRows(c.Filter, {"DateTime", c.Descending}, false, limit)), expected);
        }
    }
}

TEST_P(ResultsFind, AChangedConclusionIsFoundByItsNewWords) {
    auto db = f.Open();
    TResultsTable& t = db->OpenTable("Impedance2");
    Fill(t, Fixture);
    TResultsFilter filter;
    filter.Search = "брак";
    // "3" is matched against Number and 4 against Seq; in Fixture these are the third and fourth
    // rows, "Диск, обод" and "Wing skin", and the search for "брак" then finds both in table order
    // whatever case each was written in.
    ASSERT_TRUE(t.SetConclusion("3", "БРАК: расслоение"));
    ASSERT_TRUE(t.SetConclusionBySeq(4, "Брак"));
    EXPECT_EQ(Names(t.FindRows(filter, TResultsSort())), QStringList({"Диск, обод", "Wing skin"}));
    filter.Search = "";
    filter.NoConclusion = true;
    // Four rows had no conclusion; "Диск, обод" had "" and now has one, so three remain.
    EXPECT_EQ(t.CountRows(filter), 3) << "the row concluded no longer counts as without conclusion";
    // Only blanks and line breaks, or the placeholder among them, are no conclusion.
    ASSERT_TRUE(t.SetConclusion("3", "\n \t\r\n"));
    ASSERT_TRUE(t.SetConclusionBySeq(4, "\n_ \n"));
    // Both changed rows count as without conclusion again: the earlier three plus these two make
    // five.
    EXPECT_EQ(t.CountRows(filter), 5);
    EXPECT_EQ(Names(t.FindRows(filter, TResultsSort())).size(), 5);
}

// A table of the previous layout (what this morning's workstation made) gains the columns and
// every row is found by them, its conclusions kept; a reader that may not change it still lists it.
TEST_P(ResultsFind, APreviousTableIsFilledForFindingWithItsConclusionsKept) {
    // Builds the previous layout by hand, recorded as version 3, with dates kept only as detector
    // text; Blob and Bytes give the column type and literal the current engine accepts. The second
    // row's date, 31 February, does not exist.
    f.Exec({"CREATE TABLE KestaSchema (TableName VARCHAR(64), Version INTEGER)",
            "INSERT INTO KestaSchema VALUES ('Impedance2', 3)",
            "CREATE TABLE Impedance2 (ID VARCHAR(50), Number VARCHAR(6), Name VARCHAR(32), DateTime "
            "VARCHAR(20), "
            "Image " +
                f.Blob() +
                ", Width INTEGER, Height INTEGER, Step INTEGER, DeviceNumber VARCHAR(5), Conclusion "
                "VARCHAR(50), "
                "ProbeName VARCHAR(50), SliderNum VARCHAR(50), RecordKey TEXT, Seq INTEGER NOT NULL)",
            "INSERT INTO Impedance2 VALUES ('k1', '1', 'ОБШИВКА', '15.03.2010 10:20:00', " + f.Bytes("01") +
                ", 1, 1, 1, '00042', 'Трещина', 'ИП-12', '1', 'k1', 1)",
            "INSERT INTO Impedance2 VALUES ('k2', '2', 'Диск', '31.02.2010 10:20:00', " + f.Bytes("02") +
                ", 1, 1, 1, '00042', '_', 'ВТП', '1', 'k2', 2)"});
    TResultsFilter march;
    march.From = Day("2010-03-01");
    march.To = Day("2010-03-31");
    {
        // The reader opens first, while the table is still in its old layout: ReadOnly, yet plain
        // listing works.
        TResultsOptions o = f.Options();
        o.Reader = true;
        TResultsDatabase reader(o);
        ASSERT_TRUE(reader.Open());
        TResultsTable& t = reader.OpenTable("Impedance2");
        EXPECT_EQ(t.State(), TTableState::ReadOnly) << t.Problem().toStdString();
        EXPECT_EQ(Names(t.Rows(false)), QStringList({"ОБШИВКА", "Диск"}));
        EXPECT_EQ(Names(t.FindRows(TResultsFilter(), TResultsSort())), QStringList({"ОБШИВКА", "Диск"}));
        // A date filter needs a column the old table lacks; the reader must throw, with a detail
        // naming synchronisation, rather than count zero.
        try {
            t.CountRows(march);
            ADD_FAILURE() << "a filter on columns the table lacks must not pass for no rows";
        } catch (const TKestaError& e) {
            EXPECT_NE(e.Message.Detail.find("only a synchronisation brings up to date"), std::string::npos);
        }
        // Whatever the reader asked, it changed nothing.
        EXPECT_EQ(TResultsFixture::Lower(TResultsFixture::ColumnNames(reader, "Impedance2"))
                      .contains("inspectedat"),
                  false);
    }
    // A writer opening the file brings the table up to date, after which the same March filter
    // works; "Диск" stays out because its date does not exist.
    auto db = f.Open();
    TResultsTable& t = db->OpenTable("Impedance2");
    ASSERT_EQ(t.State(), TTableState::Ready) << t.Problem().toStdString();
    TResultsFilter words;
    words.Search = "ТРЕЩИНА";
    EXPECT_EQ(Names(t.FindRows(words, TResultsSort())), QStringList({"ОБШИВКА"}));
    words.Search = "обшивка";
    EXPECT_EQ(t.CountRows(words), 1);
    EXPECT_EQ(Names(t.FindRows(march, TResultsSort())), QStringList({"ОБШИВКА"}));
    // The upgrade keeps what was stored: both conclusions and the second row's single image byte.
    std::vector<TResultRow> rows = t.Rows(true);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Conclusion, "Трещина");
    EXPECT_EQ(rows[1].Conclusion, "_");
    EXPECT_EQ(rows[1].Image, QByteArray("\x02", 1));
}

// A failed export (here: the table cannot answer the filter) leaves an earlier file whole and no
// half-written file beside it.
TEST_P(ResultsFind, AFailedExportLeavesTheEarlierFileAsItWas) {
    // The same previous layout with no rows; a reader cannot bring it up to date, so this filter
    // makes the export throw.
    f.Exec({"CREATE TABLE KestaSchema (TableName VARCHAR(64), Version INTEGER)",
            "INSERT INTO KestaSchema VALUES ('Impedance2', 3)",
            "CREATE TABLE Impedance2 (ID VARCHAR(50), Number VARCHAR(6), Name VARCHAR(32), DateTime "
            "VARCHAR(20), "
            "Image " +
                f.Blob() +
                ", Width INTEGER, Height INTEGER, Step INTEGER, DeviceNumber VARCHAR(5), Conclusion "
                "VARCHAR(50), "
                "ProbeName VARCHAR(50), SliderNum VARCHAR(50), RecordKey TEXT, Seq INTEGER NOT NULL)"});
    // The earlier export sits in its own temporary folder, so the listing at the end sees only
    // what WriteResultsCsv leaves there.
    QTemporaryDir out;
    QString path = out.filePath("results.csv");
    {
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier export\r\n");
    }
    TResultsOptions o = f.Options();
    o.Reader = true;
    TResultsDatabase reader(o);
    ASSERT_TRUE(reader.Open());
    TResultsFilter filter;
    filter.Search = "x";
    EXPECT_THROW(WriteResultsCsv(reader.OpenTable("Impedance2"), filter, TResultsSort(), path), TKestaError);
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("earlier export\r\n"));
    // Hidden files are listed too, so a dot-named temporary file left behind would also fail the
    // check.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"results.csv"}));
}

// An export stopped from its progress report is no export: the earlier file stays whole and no
// part of the new one is left beside it. One let run hears its rows as they are written.
TEST_P(ResultsFind, AnExportStoppedHalfwayLeavesTheEarlierFileAsItWas) {
    auto db = f.Open();
    TResultsTable& t = db->OpenTable("Impedance2");
    std::vector<TFixtureRow> many;
    // 1000 rows, the ten fixture rows over and over, enough for the export to report progress at
    // least twice.
    for (int i = 0; i < 1000; ++i)
        many.push_back(Fixture[size_t(i) % Fixture.size()]);
    Fill(t, many);
    QTemporaryDir out;
    const QString path = out.filePath("results.csv");
    {
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier export\r\n");
    }
    std::vector<int64_t> heard;
    // The callback says yes the first time and no the second; WriteResultsCsv returns -1 for a
    // stopped export.
    EXPECT_EQ(WriteResultsCsv(t, TResultsFilter(), TResultsSort(), path,
                              [&](int64_t rows) {
                                  heard.push_back(rows);
                                  return heard.size() < 2;
                              }),
              -1);
    ASSERT_EQ(heard.size(), 2u) << "the export stops at the first no";
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("earlier export\r\n"));
    kept.close();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"results.csv"}));

    heard.clear();
    // Run to the end, the export returns the number of rows written and reports counts that never
    // go down and never pass 1000.
    EXPECT_EQ(WriteResultsCsv(t, TResultsFilter(), TResultsSort(), path,
                              [&](int64_t rows) {
                                  heard.push_back(rows);
                                  return true;
                              }),
              1000);
    ASSERT_FALSE(heard.empty());
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
    EXPECT_LE(heard.back(), 1000);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // 1001 line ends are the 1000 rows and one line more; no fixture text holds a line break that
    // would add to them.
    EXPECT_EQ(kept.readAll().count("\r\n"), 1001);
}

TEST(ResultsCsvFields, QuotedOnlyWhereTheTextNeedsIt) {
    struct TCase {
        QString Text, Field;
    };
    // A field is quoted only when it holds a comma, a double quote, a line feed or a carriage
    // return; quotes inside are doubled, and Cyrillic passes as it is.
    for (const TCase& c : std::vector<TCase>{{"plain", "plain"},
                                             {"", ""},
                                             {"a,b", "\"a,b\""},
                                             {"say \"fit\"", "\"say \"\"fit\"\"\""},
                                             {"two\nlines", "\"two\nlines\""},
                                             {"cr\r", "\"cr\r\""},
                                             {"Годен", "Годен"}})
        EXPECT_EQ(CsvField(c.Text), c.Field) << c.Text.toStdString();
}

// The inspection time a row is found by: the detector's "dd.MM.yyyy hh:mm:ss" is read field by
// field, and every other text as Qt's date parser reads it, so both give the same answer.
TEST(InspectedAt, TheDetectorsFormAndAnyOtherTextAreReadAlike) {
    // At is the ISO text InspectedAtOf should give: date and time, the date alone when only the
    // time is wrong, or empty when the date itself cannot be read.
    struct TCase {
        QString Text, At;
    } cases[] = {
        {"15.03.2010 10:20:00", "2010-03-15 10:20:00"},
        {"  31.12.1999 23:59:59 ", "1999-12-31 23:59:59"},
        {"29.02.2012 00:00:00", "2012-02-29 00:00:00"},
        {"29.02.2011 10:00:00", ""},              // a day that does not exist
        {"31.04.2010", ""},                       // nor this one
        {"01.13.2010 10:00:00", ""},              // a month that does not exist
        {"00.01.2010 10:00:00", ""},              // a day 0
        {"01.01.0000 10:00:00", ""},              // a year 0
        {"15.03.2010", "2010-03-15"},             // a date alone
        {"15.03.2010 25:61:00", "2010-03-15"},    // a time that does not exist keeps the date
        {"15.03.2010 10:20:60", "2010-03-15"},    // a second 60
        {"15.03.2010T10:20:00", "2010-03-15"},    // not a space before the time
        {"15.03.2010 10:20", "2010-03-15"},       // a short time
        {"15.03.2010 10:20:00:00", "2010-03-15"}, // a long one
        {"15.03.2010 10-20-00", "2010-03-15"},
        {"15-03-2010 10:20:00", ""},
        {"1.03.2010 10:20:00", ""},
        {"15.3.2010 10:20:00", ""},
        {"١٥.03.2010 10:20:00", ""}, // digits, but not ASCII ones
        {"", ""},
        {"15.03.201", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        EXPECT_EQ(InspectedAtOf(c.Text), c.At);
        // What Qt's parser alone makes of it.
        QString text = c.Text.trimmed();
        // Only the first ten characters are taken as dd.MM.yyyy, so "1.03.2010 10:20:00", whose
        // first ten end in a space, gives no date.
        QDate date = QDate::fromString(text.left(10), "dd.MM.yyyy");
        QTime time = QTime::fromString(text.mid(11, 8), "hh:mm:ss");
        // The time is kept only when it parses, the text is exactly 19 characters and character 10
        // is a space; "15.03.2010 10:20:00:00" has a valid "10:20:00" after it but 22 characters,
        // so only its date counts.
        QString qt = !date.isValid() ? QString()
                     : time.isValid() && text.size() == 19 && text[10] == ' '
                         ? date.toString("yyyy-MM-dd") + " " + time.toString("hh:mm:ss")
                         : date.toString("yyyy-MM-dd");
        EXPECT_EQ(qt, c.At) << "Qt's parser reads it otherwise";
    }
}
