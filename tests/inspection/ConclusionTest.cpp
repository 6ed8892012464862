// Conclusions of any length with who saved them and when: the migration that keeps every
// conclusion there is, the save of a long one, two workstations saving the same row (the later
// save wins, the earlier writer is told), and readers of tables not yet brought up to date.
#include "ConclusionWatch.h"
#include "Error.h"
#include "ResultsFixture.h"

#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace {

class Conclusions : public ::testing::TestWithParam<TTestEngine> {
protected:
    void SetUp() override {
        if (!f.Available())
            GTEST_SKIP() << TResultsFixture::SkipReason();
    }

    // Rows of Impedance2 with the three rows every layout below holds.
    void MakeTable(const QString& layout) {
        const QString first =
            "ID VARCHAR(50), Number VARCHAR(6), Name VARCHAR(32), DateTime VARCHAR(20), Image " + f.Blob() +
            ", Width INTEGER, Height INTEGER, Step INTEGER, DeviceNumber VARCHAR(5), Conclusion "
            "VARCHAR(50)";
        QStringList sql;
        if (layout == "first") {
            sql << "CREATE TABLE Impedance2 (" + first + ")";
            for (int i = 0; i < 3; ++i)
                sql << QString(
                           "INSERT INTO Impedance2 VALUES ('k%1', '%2', 'Part %2', '15.03.2010 10:20:00', " +
                           f.Bytes("01") + ", 1, 1, 1, '00042', '%3')")
                           .arg(i)
                           .arg(i + 1)
                           .arg(Kept[i]);
        } else {
            sql << "CREATE TABLE KestaSchema (TableName VARCHAR(64) NOT NULL, Version INTEGER NOT NULL)"
                << "INSERT INTO KestaSchema VALUES ('Impedance2', 4)"
                << "CREATE TABLE Impedance2 (" + first +
                       ", ProbeName VARCHAR(50), SliderNum VARCHAR(50), RecordKey TEXT, Seq INTEGER NOT "
                       "NULL, "
                       "SearchText TEXT, ConclusionFolded TEXT, InspectedAt VARCHAR(19))";
            for (int i = 0; i < 3; ++i)
                sql << QString(
                           "INSERT INTO Impedance2 VALUES ('k%1', '%2', 'Part %2', '15.03.2010 10:20:00', " +
                           f.Bytes("01") +
                           ", 1, 1, 1, '00042', '%3', 'P', '1', 'k%1', %2, 'part %2', '%4', '2010-03-15 "
                           "10:20:00')")
                           .arg(i)
                           .arg(i + 1)
                           .arg(Kept[i], Kept[i].toLower());
        }
        f.Exec(sql);
    }

    // A column as the engine holds it, row by row in Seq order.
    static QStringList Column(TResultsDatabase& db, const QString& column) {
        QSqlQuery q(db.Connection());
        EXPECT_TRUE(q.exec("SELECT " + column + " FROM Impedance2 ORDER BY Number"))
            << q.lastError().text().toStdString();
        QStringList values;
        while (q.next())
            values << (q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString());
        return values;
    }

    static TResultRow RowNumbered(TResultsTable& t, const QString& number) {
        for (const TResultRow& r : t.Rows(false))
            if (r.Number == number)
                return r;
        ADD_FAILURE() << "no row " << number.toStdString();
        return {};
    }

    const QStringList Kept = {"Трещина у заклёпки", "_", QString(50, u'Ж')};
    TResultsFixture f{GetParam()};
};

TConclusionWrite Write(const QString& text, const QString& writer, int64_t basis, const QDateTime& at = {}) {
    TConclusionWrite w;
    w.Text = text;
    w.Writer = writer;
    w.Basis = basis;
    w.At = at;
    return w;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, Conclusions, ::testing::Values(TTestEngine::Sqlite, TTestEngine::Postgres),
                         EngineName);

// Every conclusion an older table holds is the whole conclusion of its row afterwards, in the new
// column as well as the old one; who wrote it and when stay unknown rather than made up; a second
// start changes nothing.
TEST_P(Conclusions, TheMigrationKeepsEveryConclusion) {
    for (const QString layout : {"first", "previous"}) {
        SCOPED_TRACE(layout.toStdString());
        f.Exec({"DROP TABLE IF EXISTS Impedance2", "DROP TABLE IF EXISTS KestaSchema"});
        MakeTable(layout);
        if (layout == "previous") {
            // A reader (kestactl results, report) reads it as it is and changes nothing.
            TResultsOptions o = f.Options();
            o.Reader = true;
            TResultsDatabase reader(o);
            ASSERT_TRUE(reader.Open()) << reader.Error().toStdString();
            TResultsTable& t = reader.OpenTable("Impedance2");
            EXPECT_EQ(t.State(), TTableState::ReadOnly) << t.Problem().toStdString();
            QStringList texts;
            for (const TResultRow& r : t.Rows(false))
                texts << r.ConclusionText;
            EXPECT_EQ(texts, Kept);
            EXPECT_FALSE(TResultsFixture::Lower(TResultsFixture::ColumnNames(reader, "Impedance2"))
                             .contains("conclusiontext"));
            EXPECT_THROW(t.SetConclusion("1", "x"), TKestaError) << "a reader's table takes no conclusion";
        }
        QByteArray migrated;
        {
            auto db = f.Open();
            TResultsTable& t = db->OpenTable("Impedance2");
            ASSERT_EQ(t.State(), TTableState::Ready) << t.Problem().toStdString();
            EXPECT_EQ(Column(*db, "ConclusionText"), Kept);
            EXPECT_EQ(Column(*db, "Conclusion"), Kept);
            EXPECT_EQ(Column(*db, "ConclusionBy"), QStringList(3, "<null>"));
            EXPECT_EQ(Column(*db, "ConclusionAt"), QStringList(3, "<null>"));
            EXPECT_EQ(Column(*db, "ConclusionRev"), QStringList(3, "0"));
            QSqlQuery v(db->Connection());
            ASSERT_TRUE(v.exec("SELECT Version FROM KestaSchema WHERE TableName = 'Impedance2'") && v.next());
            EXPECT_EQ(v.value(0).toInt(), TResultsTable::SchemaVersion);
            TResultsFilter words;
            words.Search = "ЗАКЛЁПКИ";
            EXPECT_EQ(t.CountRows(words), 1);
            // The first save after it is the first revision, and replaces nothing unseen.
            TConclusionSaved saved;
            ASSERT_TRUE(t.SetConclusion("1", Write("Трещина у заклёпки, 3 мм", "Петров", 0), &saved));
            EXPECT_EQ(saved.Rev, 1);
            EXPECT_TRUE(saved.ReplacedText.isEmpty());
        }
        migrated = f.FileHash();
        {
            auto db = f.Open();
            EXPECT_EQ(db->OpenTable("Impedance2").State(), TTableState::Ready);
        }
        EXPECT_EQ(f.FileHash(), migrated);
    }
}

// A conclusion of several lines and hundreds of characters comes back whole, to another
// connection too, with the writer and the time in UTC; the old column keeps its first 50
// characters, and the search finds words past them.
TEST_P(Conclusions, ALongConclusionIsKeptWholeWithItsWriterAndTime) {
    auto db = f.Open();
    TResultsTable& t = db->OpenTable("Impedance2");
    ASSERT_EQ(t.State(), TTableState::Ready);
    f.Exec({"INSERT INTO Impedance2 (ID, Number, Name, Conclusion, ConclusionText, RecordKey, Seq) VALUES "
            "('k1', "
            "'1', 'Лонжерон', '_', '_', 'k1', 1)"});
    QString text = "Расслоение в зоне заклёпок второго ряда.\nДлина около 12 мм; глубина не определена.\n" +
                   QString("Повторный контроль после ремонта. ").repeated(10) + "КОНЕЦ";
    ASSERT_GT(text.size(), 300);
    // Moscow time, three hours ahead: stored as the same instant in UTC.
    const QDateTime at(QDate(2026, 12, 13), QTime(10, 40, 5), Qt::OffsetFromUTC, 3 * 3600);
    TConclusionSaved saved;
    ASSERT_TRUE(t.SetConclusionBySeq(1, Write(text, "Иванова А. А.", 0, at), &saved));
    EXPECT_EQ(saved.Rev, 1);
    EXPECT_EQ(saved.By, "Иванова А. А.");
    EXPECT_EQ(saved.At, "2026-12-13T07:40:05Z");
    EXPECT_EQ(TResultsTable::StoredTime(saved.At), at);

    auto other = f.Open();
    TResultsTable& seen = other->OpenTable("Impedance2");
    TResultRow row = seen.Rows(false).at(0);
    EXPECT_EQ(row.ConclusionText, text);
    EXPECT_EQ(row.Conclusion, text.left(50));
    EXPECT_EQ(row.ConclusionBy, "Иванова А. А.");
    EXPECT_EQ(row.ConclusionAt, "2026-12-13T07:40:05Z");
    EXPECT_EQ(row.ConclusionRev, 1);
    TResultsFilter words;
    words.Search = "конец";
    EXPECT_EQ(seen.CountRows(words), 1) << "a word past the first 50 characters";
    words = TResultsFilter();
    words.NoConclusion = true;
    EXPECT_EQ(seen.CountRows(words), 0);
    // A conclusion whose first 50 characters are blanks is still one.
    ASSERT_TRUE(seen.SetConclusionBySeq(1, Write(QString(50, ' ') + "Годен", "Иванова А. А.", 1)));
    EXPECT_EQ(seen.CountRows(words), 0);
    EXPECT_FALSE(seen.SetConclusionBySeq(99, Write("x", "y", 0))) << "no such row";
}

// Two workstations read the same row; one saves, then the other, which had not seen that save.
// The later save wins; what it replaced stays in the row; the earlier writer is told at its next
// reading of the rows, once, with both texts; a save made after reading the newer one replaces
// nothing unseen.
TEST_P(Conclusions, TheLaterSaveWinsAndTheEarlierWriterIsTold) {
    auto first = f.Open();
    auto second = f.Open();
    TResultsTable& a = first->OpenTable("Impedance2");
    TResultsTable& b = second->OpenTable("Impedance2");
    f.Exec({"INSERT INTO Impedance2 (ID, Number, Name, Conclusion, ConclusionText, RecordKey, Seq) VALUES "
            "('k1', "
            "'1', 'Лонжерон', '_', '_', 'k1', 1)"});
    const int64_t readByBoth = RowNumbered(a, "1").ConclusionRev;
    ASSERT_EQ(RowNumbered(b, "1").ConclusionRev, readByBoth);
    TConclusionWatch watchA, watchB;

    TConclusionSaved savedB;
    ASSERT_TRUE(b.SetConclusionBySeq(1, Write("Годен", "Петров", readByBoth), &savedB));
    watchB.Saved(b.Name(), 1, savedB.Rev, "Годен", savedB.At);
    EXPECT_TRUE(savedB.ReplacedText.isEmpty());

    TConclusionSaved savedA;
    ASSERT_TRUE(a.SetConclusionBySeq(1, Write("Брак: трещина", "Иванова", readByBoth), &savedA));
    watchA.Saved(a.Name(), 1, savedA.Rev, "Брак: трещина", savedA.At);
    EXPECT_EQ(savedA.Rev, savedB.Rev + 1);
    EXPECT_EQ(savedA.ReplacedText, "Годен");
    EXPECT_EQ(savedA.ReplacedBy, "Петров");
    EXPECT_EQ(savedA.ReplacedAt, savedB.At);

    TResultRow row = RowNumbered(b, "1");
    EXPECT_EQ(row.ConclusionText, "Брак: трещина");
    EXPECT_EQ(row.ReplacedText, "Годен");
    EXPECT_TRUE(watchA.Check(a.Name(), a.Rows(false)).empty()) << "the later writer's save stands";
    std::vector<TReplacedConclusion> told = watchB.Check(b.Name(), b.Rows(false));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].Number, "1");
    EXPECT_EQ(told[0].Name, "Лонжерон");
    EXPECT_EQ(told[0].Ours, "Годен");
    EXPECT_EQ(told[0].OursAt, savedB.At);
    EXPECT_EQ(told[0].Theirs, "Брак: трещина");
    EXPECT_EQ(told[0].TheirsBy, "Иванова");
    EXPECT_TRUE(watchB.Check(b.Name(), b.Rows(false)).empty()) << "told once";

    // Petrov, having read it, agrees and saves on top: nothing is replaced unseen any more.
    TConclusionSaved again;
    ASSERT_TRUE(b.SetConclusionBySeq(1, Write("Брак: трещина 3 мм", "Петров", row.ConclusionRev), &again));
    EXPECT_TRUE(again.ReplacedText.isEmpty());
    EXPECT_TRUE(RowNumbered(a, "1").ReplacedText.isEmpty());
    // The same words saved over an unseen revision lose nothing: nothing is kept as replaced.
    ASSERT_TRUE(a.SetConclusionBySeq(1, Write("Брак: трещина 3 мм", "Иванова", savedA.Rev), &again));
    EXPECT_TRUE(again.ReplacedText.isEmpty());
}

// On a shared server two saves of the same row at the same moment: both wait for a third
// connection's lock on the row and then run together. Each counts (no revision is lost), the later
// one wins, the earlier one is kept as replaced and its writer is told.
TEST_P(Conclusions, TwoSavesAtOnceOnAServerBothCount) {
    if (GetParam() != TTestEngine::Postgres)
        GTEST_SKIP() << "a file database lets one writer in at a time by itself";
    {
        auto db = f.Open();
        db->OpenTable("Impedance2");
    }
    f.Exec({"INSERT INTO Impedance2 (ID, Number, Name, Conclusion, ConclusionText, RecordKey, Seq) VALUES "
            "('k1', "
            "'1', 'Лонжерон', '_', '_', 'k1', 1)"});
    auto holder = f.Open();
    QSqlQuery lock(holder->Connection());
    ASSERT_TRUE(holder->Connection().transaction());
    ASSERT_TRUE(lock.exec("SELECT Seq FROM Impedance2 WHERE Seq = 1 FOR UPDATE"));

    struct TSaver {
        QString Text;
        TConclusionSaved Saved;
        std::string Error;
    } savers[2] = {{"Годен", {}, {}}, {"Брак", {}, {}}};
    std::vector<std::thread> threads;
    for (TSaver& s : savers)
        threads.emplace_back([&f = f, &s] {
            // A connection belongs to the thread that opened it.
            auto db = f.Open();
            try {
                TResultsTable& t = db->OpenTable("Impedance2");
                if (!t.SetConclusionBySeq(1, Write(s.Text, s.Text + " writer", 0), &s.Saved))
                    s.Error = "no row";
            } catch (const TKestaError& e) {
                s.Error = e.Message.Id + " " + e.Message.Detail;
            }
        });
    // Both saves are waiting on the row once the server shows two sessions waiting for a lock.
    QSqlQuery waiting(holder->Connection());
    int waiters = 0;
    for (int tries = 0; tries < 3000 && waiters < 2; ++tries) {
        // The view is read once per transaction unless told to look again.
        ASSERT_TRUE(waiting.exec("SELECT pg_stat_clear_snapshot()"));
        ASSERT_TRUE(
            waiting.exec("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                         "wait_event_type = 'Lock'") &&
            waiting.next());
        waiters = waiting.value(0).toInt();
        if (waiters < 2)
            QThread::msleep(10);
    }
    waiting.finish();
    lock.finish();
    ASSERT_TRUE(holder->Connection().commit());
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(waiters, 2) << "the saves never met at the row";
    for (const TSaver& s : savers)
        ASSERT_TRUE(s.Error.empty()) << s.Error;

    std::vector<int64_t> revs = {savers[0].Saved.Rev, savers[1].Saved.Rev};
    std::sort(revs.begin(), revs.end());
    EXPECT_EQ(revs, std::vector<int64_t>({1, 2})) << "each save counts";
    const TSaver& later = savers[0].Saved.Rev == 2 ? savers[0] : savers[1];
    const TSaver& earlier = &later == &savers[0] ? savers[1] : savers[0];
    TResultsTable& t = holder->OpenTable("Impedance2");
    TResultRow row = t.Rows(false).at(0);
    EXPECT_EQ(row.ConclusionText, later.Text);
    EXPECT_EQ(row.ReplacedText, earlier.Text) << "neither writer had seen the other's";
    TConclusionWatch watch;
    watch.Saved(t.Name(), 1, earlier.Saved.Rev, earlier.Text, earlier.Saved.At);
    std::vector<TReplacedConclusion> told = watch.Check(t.Name(), t.Rows(false));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].Theirs, later.Text);
}

// What the watch says after a reading of the rows, case by case.
TEST(ConclusionWatch, TellsOnlyOfOwnWordsThatAreGone) {
    struct TCase {
        const char* What;
        int64_t RowRev;
        QString RowText;
        bool RowShown;
        bool Told;
        bool KeptForLater;
    } cases[] = {
        {"our revision still there", 3, "ours", true, false, true},
        {"replaced by other words", 4, "theirs", true, true, false},
        {"saved again with our words", 5, "ours", true, false, false},
        {"row not shown (filtered, deleted)", 4, "theirs", false, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TConclusionWatch watch;
        watch.Saved("Impedance2", 7, 3, "ours", "2026-12-13T07:40:05Z");
        // A save on another table with the same row is no concern of this one.
        watch.Saved("EddyCurrent2", 7, 1, "other", "2026-12-13T07:40:05Z");
        TResultRow row;
        row.Seq = c.RowShown ? 7 : 8;
        row.Number = "5";
        row.ConclusionRev = c.RowRev;
        row.ConclusionText = c.RowText;
        row.ConclusionBy = "Иванова";
        std::vector<TReplacedConclusion> told = watch.Check("Impedance2", {row});
        ASSERT_EQ(told.size(), c.Told ? 1u : 0u);
        if (c.Told) {
            EXPECT_EQ(told[0].Ours, "ours");
            EXPECT_EQ(told[0].Theirs, "theirs");
            EXPECT_EQ(told[0].TheirsBy, "Иванова");
        }
        // Kept: told later when the row, shown, holds other words.
        row.Seq = 7;
        row.ConclusionRev = 9;
        row.ConclusionText = "later words";
        EXPECT_EQ(watch.Check("Impedance2", {row}).size(), c.KeptForLater ? 1u : 0u);
        EXPECT_EQ(watch.Check("EddyCurrent2", {row}).size(), 1u);
    }
}
