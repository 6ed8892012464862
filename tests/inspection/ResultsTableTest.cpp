// The results tables: created at first start, older ones brought up to date with their rows kept,
// a restart that changes nothing, texts cut to their columns, and tables that cannot be opened
// left alone.
#include "ArcDefs.h"
#include "ArchiveSync.h"
#include "Error.h"
#include "ResultsFixture.h"

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>

#include <limits>
#include <set>

namespace {

// The first twelve columns each results table must start with, in this order. Tests compare them
// through Lower because PostgreSQL keeps unquoted names in lower case, and only mid(0, 12) of the
// real columns, so later columns may follow.
const QStringList TwelveColumns = {"ID",           "Number",     "Name",      "DateTime",
                                   "Image",        "Width",      "Height",    "Step",
                                   "DeviceNumber", "Conclusion", "ProbeName", "SliderNum"};

// Builds a row with every field set, so a column lost in a copy or an upgrade shows. ID and
// RecordKey get the same key, and Number is the Seq as text. Image starts with a zero byte, so
// bytes cut at the first zero would show.
TResultRow Row(int64_t seq, const QString& key, const QString& name) {
    TResultRow r;
    r.Seq = seq;
    r.RecordKey = key;
    r.ID = key;
    r.Number = QString::number(seq);
    r.Name = name;
    r.DateTime = "01.02.2010 03:04:05";
    r.Image = QByteArray("\x00\x01\x02", 3);
    r.Width = 3;
    r.Height = 1;
    r.Step = 2;
    r.DeviceNumber = "00042";
    r.Conclusion = "_";
    r.ProbeName = "P, 00001";
    r.SliderNum = "00002";
    return r;
}

// Appends the rows in one transaction and commits once. Append's result is not checked, so a row
// the table skips goes unnoticed here.
void Append(TResultsTable& t, const std::vector<TResultRow>& rows) {
    TResultsTransaction tx(t.Connection());
    for (const TResultRow& r : rows)
        t.Append(r);
    tx.Commit();
}

// The Name of each row, in the order Rows() gives them.
QStringList Names(TResultsTable& t) {
    QStringList names;
    for (const TResultRow& r : t.Rows())
        names << r.Name;
    return names;
}

// The tests that hold for both engines.
class ResultsTables : public ::testing::TestWithParam<TTestEngine> {
protected:
    // f is a member, built before SetUp runs, so by then the fixture already knows whether a
    // PostgreSQL database could be made.
    void SetUp() override {
        if (!f.Available())
            GTEST_SKIP() << TResultsFixture::SkipReason();
    }
    TResultsFixture f{GetParam()};
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, ResultsTables,
                         ::testing::Values(TTestEngine::Sqlite, TTestEngine::Postgres), EngineName);

// BuildArcDefsList fills ArcDefsList, so it has to run before OpenInspectionTables is given that
// list.
TEST_P(ResultsTables, FirstStartCreatesBothTablesWithTheTwelveColumnsInOrder) {
    BuildArcDefsList();
    auto db = f.Open();
    ASSERT_TRUE(db->IsOpen()) << db->Error().toStdString();
    OpenInspectionTables(*db, ArcDefsList);
    for (const char* name : {"Impedance2", "EddyCurrent2"}) {
        SCOPED_TRACE(name);
        TResultsTable* t = db->Table(name);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->State(), TTableState::Ready) << t->Problem().toStdString();
        EXPECT_EQ(TResultsFixture::Lower(TResultsFixture::ColumnNames(*db, name).mid(0, 12)),
                  TResultsFixture::Lower(TwelveColumns));
        EXPECT_EQ(t->RowCount(), 0);
    }
}

// EddyCurrent2 is opened in both blocks, so the second start has nothing left to create. A created
// table would change the hash. On PostgreSQL, a row merely rewritten with equal values changes it
// as well.
TEST_P(ResultsTables, RestartWithCurrentTablesChangesNothing) {
    {
        auto db = f.Open();
        Append(db->OpenTable("Impedance2"), {Row(1, "k1", "A"), Row(2, "k2", "B")});
        db->OpenTable("EddyCurrent2");
    }
    // Taken after the first database object is destroyed at the end of its block, so the SQLite
    // file is closed when it is read.
    QByteArray before = f.FileHash();
    {
        auto db = f.Open();
        TResultsTable& t = db->OpenTable("Impedance2");
        EXPECT_EQ(t.State(), TTableState::Ready);
        EXPECT_EQ(Names(t), QStringList({"A", "B"}));
        db->OpenTable("EddyCurrent2");
    }
    EXPECT_EQ(f.FileHash(), before);
}

TEST_P(ResultsTables, OlderTablesGainTheirColumnsAndKeepTheirRows) {
    // Fifty characters is the full width of ID VARCHAR(50), so this ID may be cut, while a shorter
    // one is known whole. Two rows share it, so it cannot serve as a key either.
    QString longId = QString(50, 'L'); // an ID an older workstation cut: its whole key is unknown
    // The old Impedance2 has only the first ten columns. The old EddyCurrent2 already has all
    // twelve. Byte literals come from f.Bytes, because each engine writes them its own way.
    f.Exec({"CREATE TABLE Impedance2 (ID VARCHAR(50), Number VARCHAR(6), Name VARCHAR(32), DateTime "
            "VARCHAR(20), Image " +
                f.Blob() +
                ", Width INTEGER, Height INTEGER, Step INTEGER, DeviceNumber VARCHAR(5), Conclusion "
                "VARCHAR(50))",
            "INSERT INTO Impedance2 VALUES ('00042_a', '1', 'First', 'd1', " + f.Bytes("0102") +
                ", 2, 1, 5, '00042', 'Fit')",
            "INSERT INTO Impedance2 VALUES ('" + longId + "', '2', 'Long', 'd2', " + f.Bytes("03") +
                ", 1, 1, 1, '00042', '_')",
            "INSERT INTO Impedance2 VALUES ('" + longId + "', '3', 'Long again', 'd2', " + f.Bytes("03") +
                ", 1, 1, 1, '00042', '_')",
            "CREATE TABLE EddyCurrent2 (ID VARCHAR(50), Number VARCHAR(6), Name VARCHAR(32), DateTime "
            "VARCHAR(20), Image " +
                f.Blob() +
                ", Width INTEGER, Height INTEGER, Step INTEGER, DeviceNumber VARCHAR(5), Conclusion "
                "VARCHAR(50), ProbeName VARCHAR(50), SliderNum VARCHAR(50))",
            "INSERT INTO EddyCurrent2 VALUES ('00042_b', '1', 'Blade', 'd3', " + f.Bytes("04") +
                ", 1, 1, 1, '00042', '_', 'VTP, 00005', '00041')"});
    auto db = f.Open();
    TResultsTable& imp = db->OpenTable("Impedance2");
    ASSERT_EQ(imp.State(), TTableState::Ready) << imp.Problem().toStdString();
    EXPECT_EQ(TResultsFixture::Lower(TResultsFixture::ColumnNames(*db, "Impedance2").mid(0, 12)),
              TResultsFixture::Lower(TwelveColumns));
    // Rows come back in the order they were inserted, so index 1 is the first row with the long
    // ID.
    std::vector<TResultRow> rows = imp.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].ID, "00042_a");
    EXPECT_EQ(rows[0].Number, "1");
    EXPECT_EQ(rows[0].Conclusion, "Fit");
    EXPECT_EQ(rows[0].Image, QByteArray("\x01\x02", 2));
    EXPECT_EQ(rows[0].Step, 5);
    // ProbeName and SliderNum were added by the upgrade, so rows that existed before it have them
    // empty.
    EXPECT_TRUE(rows[0].ProbeName.isEmpty());
    EXPECT_TRUE(rows[0].SliderNum.isEmpty());
    EXPECT_EQ(rows[0].RecordKey, "00042_a") << "a key below 50 characters is known whole";
    EXPECT_TRUE(rows[1].RecordKey.isEmpty()) << "a 50-character ID may have been cut";
    EXPECT_EQ(rows[2].Name, "Long again");

    TResultsTable& eddy = db->OpenTable("EddyCurrent2");
    ASSERT_EQ(eddy.State(), TTableState::Ready);
    ASSERT_EQ(eddy.Rows().size(), 1u);
    EXPECT_EQ(eddy.Rows()[0].ProbeName, "VTP, 00005");
    EXPECT_EQ(eddy.Rows()[0].SliderNum, "00041");

    // The next start finds them current.
    db.reset();
    // The hash is taken once the migrated database is closed. The next open must find both tables
    // current and write nothing, so the hash stays equal.
    QByteArray migrated = f.FileHash();
    db = f.Open();
    EXPECT_EQ(db->OpenTable("Impedance2").State(), TTableState::Ready);
    EXPECT_EQ(db->OpenTable("EddyCurrent2").State(), TTableState::Ready);
    db.reset();
    EXPECT_EQ(f.FileHash(), migrated);
}

// The widths the test expects: Name 32, ID 50, DeviceNumber 5, Conclusion 50, ProbeName 50,
// DateTime 20 and Number 6. The cut counts letters, not UTF-8 bytes. Fifty Ж letters stay fifty,
// although they take 100 bytes.
TEST_P(ResultsTables, TextsAreCutToTheirColumns) {
    auto db = f.Open();
    TResultsTable& t = db->OpenTable("Impedance2");
    // A key of 70 letters: ID keeps the first 50, and RecordKey is expected back whole.
    TResultRow r = Row(1, QString(70, u'Ж'), QString(33, u'Щ'));
    r.DeviceNumber = "123456";
    r.Conclusion = QString(60, 'c');
    r.ProbeName = QString(51, 'p');
    r.DateTime = QString(21, 'd');
    r.Number = "1234567";
    Append(t, {r});
    TResultRow back = t.Rows().at(0);
    EXPECT_EQ(back.Name, QString(32, u'Щ'));
    EXPECT_EQ(back.ID, QString(50, u'Ж'));
    EXPECT_EQ(back.RecordKey, QString(70, u'Ж')) << "the whole key is kept beside the cut ID";
    EXPECT_EQ(back.DeviceNumber, "12345");
    EXPECT_EQ(back.Conclusion, QString(50, 'c'));
    EXPECT_EQ(back.ProbeName, QString(50, 'p'));
    EXPECT_EQ(back.DateTime, QString(20, 'd'));
    EXPECT_EQ(back.Number, "123456");
    // A conclusion of 55 letters is cut to 50 here, just as it is on append.
    EXPECT_TRUE(t.SetConclusion("123456", QString(55, u'Ы')));
    EXPECT_EQ(t.Rows().at(0).Conclusion, QString(50, u'Ы'));
}

// A second row with a RecordKey the table holds makes Append return false, and the row is left
// out. The rest of the same transaction still goes in, so only A and C remain.
TEST_P(ResultsTables, AnInsertOfAKeyHeldIsSkippedByTheEngine) {
    auto db = f.Open();
    TResultsTable& t = db->OpenTable("Impedance2");
    Append(t, {Row(1, "same", "A")});
    {
        TResultsTransaction tx(t.Connection(), t.Name());
        EXPECT_FALSE(t.Append(Row(2, "same", "B")));
        EXPECT_TRUE(t.Append(Row(3, "other", "C")));
        tx.Commit();
    }
    EXPECT_EQ(Names(t), QStringList({"A", "C"}));
    // Only the key is skipped: a row taking a Seq that is held is an error, never lost silently.
    TResultsTransaction tx(t.Connection(), t.Name());
    // Seq 3 is already held by row C. The transaction is never committed and is rolled back when
    // tx is destroyed.
    EXPECT_THROW(t.Append(Row(3, "third", "D")), TKestaError);
}

// Rows appended in batches: wherever the batch edges fall, every row the table does not hold goes
// in once and in order, a row whose key the table holds is skipped by the engine, and the count is
// exactly the rows stored.
TEST_P(ResultsTables, BatchedAppendsStoreEachRowOnceAndCountWhatWasStored) {
    // With batches of 3, seven rows fall as 3, 3 and 1. Held keys 1, 3 and 6 then sit first and
    // last in a full batch, and 7 sits alone in the short one. Held keys 1, 600 and 1201 test the
    // engine's own batch size at the first and last rows.
    struct TCase {
        const char* What;
        int BatchRows;         // 0: the engine's own batches
        int Rows;              // appended
        std::vector<int> Held; // of them, those (from 1) whose key the table holds already
    } cases[] = {
        {"no rows", 3, 0, {}},
        {"one row", 3, 1, {}},
        {"one full batch", 3, 3, {}},
        {"one past a full batch", 3, 4, {}},
        {"held keys first and last in batches", 3, 7, {1, 3, 6}},
        {"a held key alone in the last short batch", 3, 7, {7}},
        {"every key held", 2, 4, {1, 2, 3, 4}},
        {"the engine's own batches", 0, 1201, {1, 600, 1201}},
    };
    auto db = f.Open();
    int table = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case gets a table of its own, Batch1 to Batch8, so the held rows of one case never
        // meet another.
        TResultsTable& t = db->OpenTable("Batch" + QString::number(++table));
        ASSERT_TRUE(t.Writable()) << t.Problem().toStdString();
        // 0 leaves the batch size to the engine, as the TCase field says.
        t.SetBatchRows(c.BatchRows);
        auto key = [](int k) { return "key " + QString::number(k); };
        std::set<int> held(c.Held.begin(), c.Held.end());
        // Stored by another writer, under Seqs above the ones given out below.
        for (int k : c.Held)
            ASSERT_TRUE(t.Append(Row(100000 + k, key(k), "held")));
        int64_t stored = -1;
        {
            TResultsTransaction tx(t.Connection(), t.Name());
            TRowBatch batch = t.Appends();
            for (int k = 1; k <= c.Rows; ++k)
                batch.Add(TResultsTable::AppendValues(Row(k, key(k), "new " + QString::number(k))));
            // Finish returns how many rows were stored. Example: seven rows with keys 1, 3 and 6
            // held store 7 − 3 = 4.
            stored = batch.Finish();
            tx.Commit();
        }
        EXPECT_EQ(stored, c.Rows - int64_t(held.size()));
        // The new rows come first, in k order with the held ones left out, and then one "held" per
        // held key. The held rows were stored first but have the higher Seqs, so this expects
        // Rows(false) in Seq order.
        QStringList expected;
        for (int k = 1; k <= c.Rows; ++k)
            if (!held.count(k))
                expected << "new " + QString::number(k);
        for (size_t k = 0; k < held.size(); ++k)
            expected << "held";
        std::vector<TResultRow> rows = t.Rows(false);
        QStringList names;
        std::set<QString> keys;
        for (const TResultRow& r : rows) {
            names << r.Name;
            keys.insert(r.RecordKey);
        }
        EXPECT_EQ(names, expected);
        // Holding more rows than distinct keys would mean one key was stored twice.
        EXPECT_EQ(keys.size(), rows.size()) << "a key stored twice";
    }
}

// Values go to the engine as they are: a NULL stays apart from an empty text or byte array,
// texts keep every letter and quote, bytes every byte, numbers their whole range.
TEST_P(ResultsTables, BatchedValuesComeBackAsTheyWereGiven) {
    f.Exec({"CREATE TABLE Kinds (K INTEGER, T TEXT, B " + f.Blob() + ", N BIGINT)"});
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte += char(b);
    // Typed null variants, for a NULL text and a NULL number.
    const QVariant noText(QMetaType(QMetaType::QString)), noNumber(QMetaType(QMetaType::LongLong));
    // Row 1 holds NULLs, while row 2 holds an empty text, empty bytes and 0, which must not come
    // back as NULL. Rows 3 and 4 carry quotes, question marks, a backslash and commas, along with
    // a zero byte, 0xff and all 256 byte values. Rows 3 and 5 carry the largest and the smallest
    // qlonglong.
    const std::vector<std::vector<QVariant>> rows = {
        {1, QString(), QByteArray(), noNumber},
        {2, QString(""), QByteArray(""), 0},
        {3, QStringLiteral("Заключение: ёЁ «годен» ?'\\"), QByteArray("\0\xff'?", 4),
         QVariant::fromValue<qlonglong>(std::numeric_limits<qlonglong>::max())},
        {4, QStringLiteral("a'b ? c, (d)"), everyByte, -1},
        {5, noText, QByteArray(3, '\0'),
         QVariant::fromValue<qlonglong>(std::numeric_limits<qlonglong>::min())},
    };
    auto db = f.Open();
    {
        TResultsTransaction tx(db->Connection());
        TRowBatch batch(db->Connection(), "Kinds", "INSERT INTO Kinds (K, T, B, N) VALUES ", "(?, ?, ?, ?)",
                        QString(), 4, 2);
        for (const auto& r : rows)
            batch.Add(r);
        EXPECT_EQ(batch.Finish(), int64_t(rows.size()));
        tx.Commit();
    }
    QSqlQuery q(db->Connection());
    ASSERT_TRUE(q.exec("SELECT K, T, B, N FROM Kinds ORDER BY K")) << q.lastError().text().toStdString();
    for (const auto& r : rows) {
        ASSERT_TRUE(q.next());
        SCOPED_TRACE(q.value(0).toInt());
        for (int i = 1; i < 4; ++i) {
            SCOPED_TRACE(i);
            const QVariant& given = r[size_t(i)];
            const QVariant got = q.value(i);
            // A null QString or QByteArray inside a variant also counts as NULL. So row 1's text
            // and bytes must come back NULL, and row 2's must not.
            const bool null = given.isNull() ||
                              (given.typeId() == QMetaType::QString && given.toString().isNull()) ||
                              (given.typeId() == QMetaType::QByteArray && given.toByteArray().isNull());
            EXPECT_EQ(got.isNull(), null);
            if (null) {
                continue;
            } else if (i == 1) {
                EXPECT_EQ(got.toString(), given.toString());
            } else if (i == 2) {
                EXPECT_EQ(got.toByteArray(), given.toByteArray());
            } else {
                EXPECT_EQ(got.toLongLong(), given.toLongLong());
            }
        }
    }
    // Exactly the five rows given, and no more.
    EXPECT_FALSE(q.next());
}

// A statement the engine refuses is told by the next Add or by Finish at the latest, before the
// transaction could be committed, and the connection is free again afterwards. Two batches on one
// connection (keys claimed between appends) each count their own rows.
TEST_P(ResultsTables, ARefusedBatchIsToldBeforeTheCommitAndBatchesShareAConnection) {
    // K is the primary key, so the engine refuses a repeated K.
    f.Exec({"CREATE TABLE Once (K INTEGER PRIMARY KEY, T TEXT)"});
    auto db = f.Open();
    // Each call makes a new batch on the same connection. count returns -1 if its query fails, so
    // a failed check differs from an empty table.
    auto once = [&] {
        return TRowBatch(db->Connection(), "Once", "INSERT INTO Once (K, T) VALUES ", "(?, ?)", QString(), 2,
                         2);
    };
    auto count = [&] {
        QSqlQuery q(db->Connection());
        return q.exec("SELECT COUNT(*) FROM Once") && q.next() ? q.value(0).toInt() : -1;
    };
    {
        SCOPED_TRACE("a key twice in the first batch of three");
        TResultsTransaction tx(db->Connection());
        TRowBatch batch = once();
        // Key 1 comes twice among the first rows. The refusal may come from an Add or from Finish,
        // but it always comes before a commit. tx is then destroyed uncommitted, so the table
        // stays empty.
        EXPECT_THROW(
            {
                for (int k : {1, 1, 2, 3, 4})
                    batch.Add({k, "row"});
                batch.Finish();
            },
            TKestaError);
    }
    EXPECT_EQ(count(), 0) << "rolled back";
    {
        SCOPED_TRACE("a key twice in the last, short batch");
        TResultsTransaction tx(db->Connection());
        TRowBatch batch = once();
        for (int k : {1, 2, 3, 4})
            batch.Add({k, "row"});
        // Key 4 repeated as the fifth row. It is only in the last short batch, and the test
        // expects Finish to report it.
        batch.Add({4, "again"});
        EXPECT_THROW(batch.Finish(), TKestaError);
    }
    EXPECT_EQ(count(), 0) << "rolled back";
    {
        SCOPED_TRACE("two batches taking turns");
        TResultsTransaction tx(db->Connection());
        // Both batches write through one connection and are filled in turns. odd takes 1, 3, 5, 7
        // and 9, which is 5 rows, and even takes 2, 4, 6 and 8, which is 4. Together that makes 9.
        TRowBatch odd = once(), even = once();
        for (int k = 1; k <= 9; ++k)
            (k % 2 ? odd : even).Add({k, "row"});
        EXPECT_EQ(odd.Finish(), 5);
        EXPECT_EQ(even.Finish(), 4);
        tx.Commit();
    }
    EXPECT_EQ(count(), 9);
}

// Older tables are brought up to date a batch at a time: every row is copied, in its order, and
// filled with what finding needs from its own texts, whatever the batch edges.
TEST_P(ResultsTables, AnOlderTableIsBroughtUpToDateAcrossBatchEdges) {
    // Seven rows in batches of 3 give two full batches and one short one.
    const int count = 7; // batches of 3: two full ones and one short
    auto name = [](int k) { return QStringLiteral("Имя %1").arg(k); };
    // An open whose result is dropped at once. It creates the database and its KestaSchema table,
    // which the inserts below write to.
    f.Open();
    QString first = "ID VARCHAR(50), Number VARCHAR(6), Name VARCHAR(32), DateTime VARCHAR(20), Image " +
                    f.Blob() +
                    ", Width INTEGER, Height INTEGER, Step INTEGER, DeviceNumber VARCHAR(5), Conclusion "
                    "VARCHAR(50)";
    // Older1 has the ten oldest columns and no KestaSchema row. Older3 already has RecordKey and
    // Seq and is recorded as version 3.
    QStringList sql = {
        "CREATE TABLE Older1 (" + first + ")",
        "CREATE TABLE Older3 (" + first +
            ", ProbeName VARCHAR(50), SliderNum VARCHAR(50), RecordKey TEXT, Seq INTEGER NOT NULL)",
        "INSERT INTO KestaSchema (TableName, Version) VALUES ('Older3', 3)"};
    // Row k has day 10 + k, except row 4, which gets day 32. For example, row 3 gets '13.03.2010
    // 10:20:00', Image byte 03 and conclusion 'Заключение 3'.
    for (int k = 1; k <= count; ++k) {
        // Row 4's date does not exist: it is kept, but no date range finds it.
        QString values = QStringLiteral("'k%1', '%1', '%2', '%3.03.2010 10:20:00', %4, 1, 1, 1, '00042', "
                                        "'Заключение %1'")
                             .arg(k)
                             .arg(name(k))
                             .arg(k == 4 ? 32 : 10 + k)
                             .arg(f.Bytes("0" + QString::number(k)));
        sql << "INSERT INTO Older1 VALUES (" + values + ")";
        // Older3 adds ProbeName 'P', SliderNum '1', RecordKey 'kN' and Seq N to the same values.
        sql << "INSERT INTO Older3 VALUES (" + values + QStringLiteral(", 'P', '1', 'k%1', %1)").arg(k);
    }
    f.Exec(sql);
    auto db = f.Open();
    for (const char* table : {"Older1", "Older3"}) {
        SCOPED_TRACE(table);
        // The table is built directly rather than through OpenTable, so SetBatchRows(3) can take
        // effect before Open brings it up to date.
        TResultsTable t(db->Connection(), table, f.Blob());
        t.SetBatchRows(3);
        t.Open();
        ASSERT_EQ(t.State(), TTableState::Ready) << t.Problem().toStdString();
        std::vector<TResultRow> rows = t.Rows(true);
        ASSERT_EQ(rows.size(), size_t(count));
        for (int k = 1; k <= count; ++k) {
            SCOPED_TRACE(k);
            const TResultRow& r = rows[size_t(k - 1)];
            EXPECT_EQ(r.Name, name(k));
            EXPECT_EQ(r.Image, QByteArray(1, char(k)));
            EXPECT_EQ(r.RecordKey, "k" + QString::number(k));
            auto found = [&](const TResultsFilter& filter) {
                QStringList names;
                for (const TResultRow& row : t.FindRows(filter, TResultsSort()))
                    names << row.Name;
                return names;
            };
            TResultsFilter filter;
            // The name in capitals must still find the row, so matching ignores case, Cyrillic
            // letters included. With seven rows, "Имя 1" is no prefix of another name.
            filter.Search = name(k).toUpper();
            EXPECT_EQ(found(filter), QStringList({name(k)})) << "found by its name";
            filter.Search = QStringLiteral("ЗАКЛЮЧЕНИЕ %1").arg(k);
            EXPECT_EQ(found(filter), QStringList({name(k)})) << "found by its conclusion";
            filter = TResultsFilter();
            // A range of one day, 10 + k. Row 4 is stored as 32 March, so day 14 finds nothing.
            filter.From = filter.To = QDate(2010, 3, 10 + k);
            EXPECT_EQ(found(filter), k == 4 ? QStringList() : QStringList({name(k)})) << "found by its date";
        }
    }
}

// A table with that name but only a column of its own is reported as Unavailable, with a problem
// naming ID. Its row 7 is untouched, and the other table still opens Ready.
TEST_P(ResultsTables, ATableOfThatNameWithOtherColumnsIsReportedAndLeftAlone) {
    f.Exec({"CREATE TABLE Impedance2 (Something INTEGER)", "INSERT INTO Impedance2 VALUES (7)"});
    auto db = f.Open();
    TResultsTable& t = db->OpenTable("Impedance2");
    EXPECT_EQ(t.State(), TTableState::Unavailable);
    EXPECT_NE(t.Problem().indexOf("ID"), -1) << t.Problem().toStdString();
    QSqlQuery q(db->Connection());
    ASSERT_TRUE(q.exec("SELECT Something FROM Impedance2") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 7);
    EXPECT_EQ(db->OpenTable("EddyCurrent2").State(), TTableState::Ready);
}

// Uses the default fixture, so it runs on SQLite only.
TEST(ResultsTablesFile, TablesThatCannotBeOpenedAreReportedAndLeftAlone) {
    {
        SCOPED_TRACE("not a database");
        TResultsFixture f;
        QFile file(f.File);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' are not an SQLite database. The equal hash afterwards shows the file
        // was not rewritten.
        file.write(QByteArray(4096, 'x'));
        file.close();
        QByteArray before = f.FileHash();
        auto db = f.Open();
        EXPECT_FALSE(db->IsOpen());
        TResultsTable& t = db->OpenTable("Impedance2");
        EXPECT_EQ(t.State(), TTableState::Unavailable);
        EXPECT_FALSE(t.Problem().isEmpty());
        db.reset();
        EXPECT_EQ(f.FileHash(), before);
    }
    {
        SCOPED_TRACE("locked by another program");
        TResultsFixture f;
        {
            auto db = f.Open();
            Append(db->OpenTable("Impedance2"), {Row(1, "k", "Kept")});
        }
        // A second connection opened as another program would open it. BEGIN EXCLUSIVE holds the
        // file while the results database tries to open it.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "locker");
        other.setDatabaseName(f.File);
        ASSERT_TRUE(other.open());
        QSqlQuery lock(other);
        ASSERT_TRUE(lock.exec("BEGIN EXCLUSIVE"));
        {
            // A busy timeout of 50 ms keeps the locked attempt short, instead of the default 3000.
            auto db = f.Open(50);
            TResultsTable& t = db->OpenTable("Impedance2");
            EXPECT_NE(t.State(), TTableState::Ready);
        }
        // The lock is released, the query finished and the handle dropped before removeDatabase.
        // Qt's removeDatabase expects no QSqlDatabase still using the connection. The row written
        // earlier must then read back.
        lock.exec("ROLLBACK");
        lock.finish();
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase("locker");
        auto db = f.Open();
        TResultsTable& t = db->OpenTable("Impedance2");
        EXPECT_EQ(t.State(), TTableState::Ready);
        EXPECT_EQ(Names(t), QStringList({"Kept"}));
    }
}

TEST_P(ResultsTables, TableOfANewerSchemaIsOnlyRead) {
    {
        auto db = f.Open();
        Append(db->OpenTable("Impedance2"), {Row(1, "k", "A")});
    }
    // The schema version is set to 9. The table is expected to open ReadOnly with its row still
    // readable.
    f.Exec({"UPDATE KestaSchema SET Version = 9 WHERE TableName = 'Impedance2'"});
    auto db = f.Open();
    TResultsTable& t = db->OpenTable("Impedance2");
    EXPECT_EQ(t.State(), TTableState::ReadOnly);
    EXPECT_EQ(Names(t), QStringList({"A"}));
}
