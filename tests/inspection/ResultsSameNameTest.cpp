// The rows of one part inspected again: every row of exactly the same name, whatever device or
// date, in the order of the inspections; and the one row of a Seq, read alone. On both engines.
#include "ResultsFixture.h"

#include <gtest/gtest.h>

namespace {

struct TNamedRow {
    const char* Name;
    const char* DateTime;
    const char* Device;
};

// Rows 1, 4, 5 and 7 are the part "Лопатка 7"; the others differ from it in one way each.
const std::vector<TNamedRow> Rows = {
    {"Лопатка 7", "20.05.2011 08:00:00", "00042"},
    {"лопатка 7", "01.01.2010 08:00:00", "00042"},  // letter case
    {"Лопатка 7 ", "01.01.2010 08:00:00", "00042"}, // a trailing blank
    {"Лопатка 7", "03.02.2010 10:00:00", "00007"},
    {"Лопатка 7", "31.02.2010 10:00:00", "00042"}, // no real date: last
    {"Лопатка 70", "01.01.2010 08:00:00", "00042"},
    {"Лопатка 7", "03.02.2010 09:59:59", "12345"},
    {"O'Brien'); DROP TABLE Imp;--", "01.01.2010 08:00:00", "00042"},
};

class ResultsSameName : public ::testing::TestWithParam<TTestEngine> {
protected:
    void SetUp() override {
        if (!f.Available())
            GTEST_SKIP() << TResultsFixture::SkipReason();
    }
    TResultsFixture f{GetParam()};
};

std::vector<int64_t> Seqs(TResultsTable& t, const QString& name) {
    TResultsFilter filter;
    filter.SameName = name;
    TResultsSort byDate;
    byDate.Column = "DateTime";
    std::vector<int64_t> seqs;
    for (const TResultRow& r : t.FindRows(filter, byDate))
        seqs.push_back(r.Seq);
    return seqs;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, ResultsSameName,
                         ::testing::Values(TTestEngine::Sqlite, TTestEngine::Postgres), EngineName);

TEST_P(ResultsSameName, FindsEveryRowOfTheNameInDateOrderAndNoOther) {
    auto db = f.Open();
    TResultsTable& t = db->OpenTable("Impedance2");
    ASSERT_EQ(t.State(), TTableState::Ready) << t.Problem().toStdString();
    {
        TResultsTransaction tx(t.Connection());
        int64_t seq = 0;
        for (const TNamedRow& n : Rows) {
            TResultRow r;
            r.Seq = ++seq;
            r.RecordKey = QString("key%1").arg(seq);
            r.ID = r.RecordKey;
            r.Number = QString::number(seq);
            r.Name = QString::fromUtf8(n.Name);
            r.DateTime = QString::fromUtf8(n.DateTime);
            r.DeviceNumber = QString::fromUtf8(n.Device);
            ASSERT_TRUE(t.Append(r));
        }
        tx.Commit();
    }
    struct TCase {
        const char* Name;
        std::vector<int64_t> Seqs;
    } cases[] = {
        {"Лопатка 7", {7, 4, 1, 5}},           {"лопатка 7", {2}}, {"Лопатка 7 ", {3}}, {"Лопатка", {}},
        {"O'Brien'); DROP TABLE Imp;--", {8}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Seqs(t, QString::fromUtf8(c.Name)), c.Seqs);
        TResultsFilter filter;
        filter.SameName = QString::fromUtf8(c.Name);
        EXPECT_EQ(t.CountRows(filter), int64_t(c.Seqs.size()));
    }
    EXPECT_EQ(t.RowCount(), int64_t(Rows.size()));

    // One row by its Seq, cells and all; a Seq no row has gives nothing.
    TResultsFilter one;
    one.Seq = 4;
    std::vector<TResultRow> found = t.FindRows(one, TResultsSort(), true);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].DeviceNumber, "00007");
    one.Seq = 99;
    EXPECT_TRUE(t.FindRows(one, TResultsSort()).empty());
}
