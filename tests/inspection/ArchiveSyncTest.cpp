// Synchronisation on the simulated detector: what reaches the tables, what is left alone, the
// question and the exchange around it, both progress bars, and interruptions.
#include "ArchiveSync.h"
#include "ArcFlash.h"
#include "Cp1251.h"
#include "DeviceCommands.h"
#include "Error.h"
#include "FlawRecord.h"
#include "ProgramList.h"
#include "ResultsFixture.h"
#include "ScriptedPrompter.h"
#include "SimChain.h"
#include "SimFlawRecords.h"
#include "SimRecordWriter.h"
#include "SimStore.h"
#include "SimUsb.h"

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <new>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TSimInspection Inspection(const std::string& name, int minute, int probe = 1201, int slider = 7) {
    TSimInspection in;
    in.Stamp = TPackedDateTime::Pack(2012, 5, 6, 7, minute, 9);
    in.Probe = probe;
    in.Slider = slider;
    in.Name = name;
    in.ProbeName = "ИП-12";
    in.Defects = 2;
    return in;
}

class ArchiveSync : public ::testing::TestWithParam<TTestEngine> {
protected:
    void SetUp() override {
        if (!Files.Available())
            GTEST_SKIP() << TResultsFixture::SkipReason();
        std::string error;
        ASSERT_TRUE(ApplySimPreset(Dev, "demo", error)) << error;
        Usb.SetApi(BindSimUsb(&Dev));
        ASSERT_TRUE(Usb.CheckConnection());
        BuildArcDefsList(DecodeFlawRecord);
        Db = Files.Open();
        ASSERT_TRUE(Db->IsOpen());
        OpenInspectionTables(*Db, ArcDefsList);
        Attach();
    }

    void TearDown() override {
        EXPECT_TRUE(Dev.Violations.empty());
        BindSimUsb(nullptr);
    }

    void Attach() {
        Info = QueryDeviceInfo(Usb);
        Memory1.Init(1, uint16_t(Info.PageSize[1]), int32_t(Info.FlashSize[1]));
        Programs.Load(Memory1);
        Dev.CommandLog.clear();
    }

    std::vector<TSyncTable> Sync() {
        TSyncEnv env{Usb,           *Programs.ProgramView, ArcDefsList, *Db,
                     Info.SerialNo, Info.FlashSize[1],     Prompter};
        std::vector<TSyncTable> done;
        RunArchiveSync(env, done);
        return done;
    }

    void Fill(uint16_t programId, const std::vector<TSimInspection>& records) {
        std::string error;
        ASSERT_TRUE(SimFillArchive(Dev, programId, 2, SimInspectionChain(records), error)) << error;
    }

    // Marks every record of the program removed, as the device does when it is taken off.
    void RemoveProgram(uint16_t programId) {
        for (const TSimRecord& r : SimWalkChain(Dev.Memory[1], 0, uint32_t(Dev.Memory[1].size())).Records)
            if (r.ProgramId == programId)
                SimPut16(Dev.Memory[1], r.Address + 6, 0);
        Attach();
    }

    // Memory 1 holding only the given programs, each with one empty archive 2 of areaBytes.
    void LayPrograms(const std::vector<std::pair<uint16_t, uint32_t>>& programs) {
        TSimBytes& m = Dev.Memory[1];
        m.assign(m.size(), 0xFF);
        size_t at = 0;
        for (const auto& [id, areaBytes] : programs) {
            TSimRecordWriter program(256);
            program.Header(3, id, 100, 0, 0, 1);
            program.Item(2, SimNames("П" + std::to_string(id), "P" + std::to_string(id)));
            TSimRecordWriter archive(256);
            archive.ArchiveHeader(1, id, 100, 2);
            archive.AreaItem(1, areaBytes + 64);
            for (const TSimBytes& r : {program.Finish(), archive.Finish()}) {
                std::copy(r.begin(), r.end(), m.begin() + long(at));
                at += r.size();
            }
        }
        SimPut32(m, at, 0xFFFFFFFF);
        Attach();
    }

    TResultsTable& Table(const char* name) { return *Db->Table(name); }

    QStringList Column(const char* table, QString TResultRow::*field) {
        QStringList out;
        for (const TResultRow& r : Table(table).Rows(false))
            out << r.*field;
        return out;
    }

    std::vector<uint32_t> Commands() const {
        std::vector<uint32_t> cmds;
        for (const TCmdHeader& h : Dev.CommandLog)
            cmds.push_back(h.Cmd);
        return cmds;
    }

    TSimDevice Dev;
    TUSBConnection Usb;
    TArcFlash Memory1{Usb};
    TProgramList Programs;
    TDeviceInfo Info;
    TResultsFixture Files{GetParam()};
    std::unique_ptr<TResultsDatabase> Db;
    TScriptedPrompter Prompter;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, ArchiveSync, ::testing::Values(TTestEngine::Sqlite, TTestEngine::Postgres),
                         EngineName);

TEST_P(ArchiveSync, FirstSynchronisationFillsTheTablesAndASecondAddsNothing) {
    std::vector<TSyncTable> first = Sync();
    EXPECT_EQ(Prompter.Asked, std::vector<std::string>{"IDS_NeedSyncData"});
    EXPECT_EQ(Prompter.ArchiveLoadMessage, "IDS_SyncInProgress");
    // Eddy current, impedance, then the thickness gauge the workstation has no tables for.
    EXPECT_EQ(Prompter.Totals, (std::vector<int>{0, 33, 66, 100}));
    EXPECT_EQ(Prompter.Items.back(), 100);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].Table, "EddyCurrent2");
    EXPECT_EQ(first[0].Added, 4);
    EXPECT_EQ(first[1].Table, "Impedance2");
    EXPECT_EQ(first[1].Added, 6);
    EXPECT_EQ(first[1].Rows, 6);
    EXPECT_EQ(Commands().front(), uint32_t(CmdBeginExchange));
    EXPECT_EQ(Commands().back(), uint32_t(CmdEndExchange));

    std::vector<TResultRow> rows = Table("Impedance2").Rows();
    ASSERT_EQ(rows.size(), 6u);
    const TResultRow& r = rows[0];
    EXPECT_EQ(r.ID, "00042_15.03.2010 10:20:00_Обшивка крыла, панель 3");
    EXPECT_EQ(r.RecordKey, r.ID);
    EXPECT_EQ(r.Number, "1");
    EXPECT_EQ(r.Name, "Обшивка крыла, панель 3");
    EXPECT_EQ(r.DateTime, "15.03.2010 10:20:00");
    EXPECT_EQ(r.DeviceNumber, "00042");
    EXPECT_EQ(r.Width, 48);
    EXPECT_EQ(r.Height, 32);
    EXPECT_EQ(r.Step, 2);
    EXPECT_EQ(r.Image.size(), 48 * 32);
    EXPECT_NE(r.Image.count('\x02'), 0) << "the C-scan has its flaws";
    EXPECT_EQ(r.Conclusion, "_");
    EXPECT_EQ(r.ProbeName, "ИП-12, 01201");
    EXPECT_EQ(r.SliderNum, "00007");
    EXPECT_EQ(rows[4].Image.size(), 64 * 40) << "a compressed C-scan is stored inflated";

    std::vector<TSyncTable> second = Sync();
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].Added, 0);
    EXPECT_EQ(second[1].Added, 0);
    EXPECT_EQ(Column("Impedance2", &TResultRow::Number), QStringList({"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(Column("EddyCurrent2", &TResultRow::Number), QStringList({"1", "2", "3", "4"}));
}

TEST_P(ArchiveSync, DecliningReadsNothingAndStillClosesTheExchange) {
    Prompter.Answer = false;
    EXPECT_TRUE(Sync().empty());
    EXPECT_EQ(Commands(), (std::vector<uint32_t>{CmdBeginExchange, CmdEndExchange}));
    EXPECT_EQ(Table("Impedance2").RowCount(), 0);
}

TEST_P(ArchiveSync, EddyCurrentOnlyDetectorLeavesTheImpedanceTableAlone) {
    Sync();
    Table("Impedance2").SetConclusion("2", "Годен");
    std::vector<TResultRow> before = Table("Impedance2").Rows();
    RemoveProgram(32);
    Fill(33, {Inspection("Лопатка 20", 1)});
    Prompter.Totals.clear();
    std::vector<TSyncTable> done = Sync();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].Table, "EddyCurrent2");
    EXPECT_EQ(done[0].Added, 1);
    EXPECT_EQ(Prompter.Totals, (std::vector<int>{0, 50, 100}));
    std::vector<TResultRow> after = Table("Impedance2").Rows();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].ID, before[i].ID);
        EXPECT_EQ(after[i].Number, before[i].Number);
        EXPECT_EQ(after[i].Conclusion, before[i].Conclusion);
    }
}

TEST_P(ArchiveSync, ASingleProgramTakesTheTotalBarStraightToTheEnd) {
    RemoveProgram(32);
    RemoveProgram(40);
    Sync();
    EXPECT_EQ(Prompter.Totals, (std::vector<int>{0, 100}));
}

TEST_P(ArchiveSync, RecordsAreKnownByDeviceTimeAndName) {
    TSimInspection a = Inspection("Панель 1", 10);
    TSimInspection sameKey = Inspection("Панель 1", 10, 9999, 99);
    sameKey.Defects = 4;
    TSimInspection otherMinute = Inspection("Панель 1", 11);
    Fill(32, {a, sameKey, otherMinute});
    std::vector<TSyncTable> done = Sync();
    EXPECT_EQ(done[1].Added, 2);
    EXPECT_EQ(Column("Impedance2", &TResultRow::ProbeName), QStringList({"ИП-12, 01201", "ИП-12, 01201"}));

    // The same records read from another detector are that detector's rows.
    Info.SerialNo = 7;
    done = Sync();
    EXPECT_EQ(done[1].Added, 2);
    EXPECT_EQ(Column("Impedance2", &TResultRow::DeviceNumber),
              QStringList({"00042", "00042", "00007", "00007"}));
}

TEST_P(ArchiveSync, ADeletedRowComesBackLastAndTheRestCloseUp) {
    Fill(32, {Inspection("R1", 1), Inspection("R2", 2), Inspection("R3", 3), Inspection("R4", 4)});
    Sync();
    ASSERT_TRUE(Table("Impedance2").SetConclusion("3", "Трещина"));
    ASSERT_TRUE(Table("Impedance2").DeleteRow("2"));
    EXPECT_EQ(Column("Impedance2", &TResultRow::Number), QStringList({"1", "3", "4"}));
    std::vector<TSyncTable> done = Sync();
    EXPECT_EQ(done[1].Added, 1);
    EXPECT_EQ(Column("Impedance2", &TResultRow::Name), QStringList({"R1", "R3", "R4", "R2"}));
    EXPECT_EQ(Column("Impedance2", &TResultRow::Number), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(Column("Impedance2", &TResultRow::Conclusion), QStringList({"_", "Трещина", "_", "_"}))
        << "a typed conclusion survives";
}

// An older workstation, which does not take the lock, stores some of the records while a
// synchronisation is running: the engine skips them, only what this synchronisation stored counts
// as added, and the rows are still numbered 1..n without gaps, wherever the records fell among the
// batches.
TEST_P(ArchiveSync, RecordsAnotherWriterStoredMeanwhileAreNotCountedAndTheNumbersCloseUp) {
    LayPrograms({{32, 1u << 20}});
    struct TCase {
        const char* What;
        int BatchRows;          // 0: the engine's own batches
        std::vector<int> Taken; // of the seven records (from 1), those the other writer stores
    } cases[] = {
        {"first of the second batch", 3, {4}},
        {"last of a full batch and the short one", 3, {3, 7}},
        {"all in one batch", 0, {2}},
    };
    static QSqlDatabase* connection;
    static std::vector<std::pair<QString, int64_t>> meanwhile; // key and Seq the other writer stores
    QSqlDatabase db = Db->Connection();
    connection = &db;
    BuildArcDefsList([](TArchive& store, uint32_t index, std::vector<std::string>& texts) {
        DecodeFlawRecord(store, index, texts);
        // After the keys were read, before any batch went out.
        if (index != 0)
            return;
        for (const auto& [key, seq] : meanwhile) {
            QSqlQuery q(*connection);
            q.prepare("INSERT INTO Impedance2 (ID, Number, Name, RecordKey, Seq) VALUES (?, '0', "
                      "'elsewhere', ?, ?)");
            q.addBindValue(key);
            q.addBindValue(key);
            q.addBindValue(QVariant::fromValue<qlonglong>(seq));
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
    });
    int64_t total = 0;
    size_t takenSoFar = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(c.What);
        std::vector<TSimInspection> records;
        meanwhile.clear();
        for (int k = 1; k <= 7; ++k) {
            records.push_back(Inspection("C" + std::to_string(i) + " R" + std::to_string(k), k));
            if (std::count(c.Taken.begin(), c.Taken.end(), k)) {
                std::string key =
                    MakeRecordKey(Info.SerialNo, records.back().Stamp.Text(), records.back().Name);
                // Seqs far above those this synchronisation gives out.
                meanwhile.emplace_back(QString::fromStdString(DecodeCp1251(key)),
                                       int64_t(i + 1) * 1000000 + k);
            }
        }
        Fill(32, records);
        Table("Impedance2").SetBatchRows(c.BatchRows);
        std::vector<TSyncTable> done = Sync();
        total += 7;
        takenSoFar += c.Taken.size();
        ASSERT_EQ(done.size(), 1u);
        EXPECT_FALSE(done[0].Skipped);
        EXPECT_EQ(done[0].Added, 7 - int64_t(c.Taken.size()));
        EXPECT_EQ(done[0].Rows, total);
        std::vector<TResultRow> rows = Table("Impedance2").Rows(false);
        ASSERT_EQ(rows.size(), size_t(total));
        std::set<QString> keys;
        int elsewhere = 0;
        for (size_t r = 0; r < rows.size(); ++r) {
            EXPECT_EQ(rows[r].Number, QString::number(r + 1)) << rows[r].Name.toStdString();
            keys.insert(rows[r].RecordKey);
            elsewhere += rows[r].Name == "elsewhere";
        }
        EXPECT_EQ(keys.size(), rows.size()) << "a record stored twice";
        EXPECT_EQ(elsewhere, int(takenSoFar));
    }
    meanwhile.clear();
    BuildArcDefsList(DecodeFlawRecord);
}

TEST_P(ArchiveSync, LongNamedRecordsAreNotDuplicated) {
    std::string longName = "Обшивка фюзеляжа, шпангоут 12, стрингер 4"; // 41 characters
    TSimInspection same = Inspection(longName + " лев", 1);
    TSimInspection sibling = Inspection(longName + " прав", 1); // same first 50 key characters
    Fill(32, {same, sibling});
    EXPECT_EQ(Sync()[1].Added, 2);
    EXPECT_EQ(Sync()[1].Added, 0);
    std::vector<TResultRow> rows = Table("Impedance2").Rows(false);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].ID, rows[1].ID) << "both IDs are cut to the same 50 characters";
    EXPECT_NE(rows[0].RecordKey, rows[1].RecordKey);
}

TEST_P(ArchiveSync, RowsFromOlderTablesKnownByTheirCutIdAreNotAddedAgain) {
    std::string name = "Обшивка фюзеляжа, шпангоут 12, стрингер 4 лев";
    Fill(32, {Inspection(name, 1)});
    std::string key = DecodeCp1251(EncodeCp1251("00042_06.05.2012 07:01:09_" + name));
    QString cut = QString::fromStdString(key).left(50);
    {
        TResultsTable& t = Table("Impedance2");
        TResultsTransaction tx(t.Connection());
        TResultRow old;
        old.Seq = 1;
        old.ID = cut; // whole key unknown, as an import from an older workstation leaves it
        old.Number = "1";
        old.Name = "imported";
        old.Conclusion = "Годен";
        t.Append(old);
        tx.Commit();
    }
    EXPECT_EQ(Sync()[1].Added, 0);
    std::vector<TResultRow> rows = Table("Impedance2").Rows(false);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].RecordKey.toStdString(), key) << "the row now knows its whole key";
    EXPECT_EQ(rows[0].Conclusion, "Годен");
}

TEST_P(ArchiveSync, ArchivesShorterThanTwentyBytesGiveNoRowsAndNoError) {
    struct TCase {
        size_t Length;
        uint8_t Fill;
    } cases[] = {{0, 0xFF}, {3, 0xFF}, {12, 0xFF}, {19, 0x00}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Length);
        // An impedance program whose archive area is Length bytes of Fill.
        Dev.Memory[1].assign(Dev.Memory[1].size(), 0xFF);
        TSimRecordWriter program(256);
        program.Header(3, 32, 100, 0, 0, 1);
        program.Item(2, SimNames("И", "I"));
        TSimRecordWriter archive(256);
        archive.ArchiveHeader(1, 32, 100, 2);
        archive.Item(1, TSimBytes(c.Length, c.Fill));
        TSimBytes a = program.Finish(), b = archive.Finish();
        std::copy(a.begin(), a.end(), Dev.Memory[1].begin());
        std::copy(b.begin(), b.end(), Dev.Memory[1].begin() + long(a.size()));
        SimPut32(Dev.Memory[1], a.size() + b.size(), 0xFFFFFFFF);
        Attach();
        std::vector<TSyncTable> done = Sync();
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].Added, 0);
        EXPECT_TRUE(Prompter.Errors.empty());
    }
}

TEST_P(ArchiveSync, AnArchiveFailingMidwayLeavesItsTableAsItWas) {
    Fill(32, {Inspection("R1", 1), Inspection("R2", 2)});
    Sync();
    Table("Impedance2").SetConclusion("1", "Годен");
    // Memory runs out while the last record is decoded, after the two new records before it were
    // appended in the same transaction.
    Fill(32, {Inspection("R1", 1), Inspection("R2", 2), Inspection("R5", 5), Inspection("R6", 6),
              Inspection("R7", 7)});
    BuildArcDefsList([](TArchive& store, uint32_t index, std::vector<std::string>& texts) {
        DecodeFlawRecord(store, index, texts);
        if (texts[FlawName] == "R7")
            throw std::bad_alloc();
    });
    EXPECT_THROW(Sync(), std::bad_alloc);
    BuildArcDefsList(DecodeFlawRecord);
    EXPECT_EQ(Commands().back(), uint32_t(CmdEndExchange));
    EXPECT_EQ(Column("Impedance2", &TResultRow::Name), QStringList({"R1", "R2"}));
    EXPECT_EQ(Column("Impedance2", &TResultRow::Conclusion), QStringList({"Годен", "_"}));
    EXPECT_EQ(Table("EddyCurrent2").RowCount(), 4) << "the archive before it is complete";

    // A transfer that fails in the middle of the read.
    Fill(32, {Inspection("R1", 1), Inspection("R2", 2), Inspection("R3", 3)});
    Dev.Faults.push_back({TSimFaultKind::Timeout, Dev.TransferCount() + 40});
    EXPECT_THROW(Sync(), TDeviceError);
    EXPECT_EQ(Column("Impedance2", &TResultRow::Name), QStringList({"R1", "R2"}));
}

// A record whose items cannot be read is left out and named by what is still readable of it; the
// records after it, the rest of its archive and the other program's archive all go in. The eddy-current
// archive comes first on the demo detector, so a stop there would leave the impedance one unread.
TEST_P(ArchiveSync, ADamagedRecordIsSkippedAndNamedAndEverythingElseIsStored) {
    // Byte offsets inside an inspection record: its header, then item 0 (8 + 16 bytes) and item 1
    // (8 + 6 bytes), then the name item.
    constexpr size_t HeaderItem = 8, NameItem = 8 + 24 + 14;
    struct TCase {
        const char* Damage;
        int Position; // of the damaged record among three, from 1
        bool BrokenImage;
        size_t At; // a 16-bit (Width 2) or 32-bit (Width 4) word of the record set to Value
        int Width;
        uint32_t Value;
        bool HasName, HasDateTime;
        const char* Reason;
    } cases[] = {
        {"C-scan item is not a zlib stream", 2, true, 0, 0, 0, true, true, "item 6 @"},
        {"name item runs past its record", 1, false, NameItem, 4, 60000, false, true, "item Length 60000"},
        {"header item marked compressed", 3, false, HeaderItem + 6, 2, 7, true, false, "item 0 @"},
        {"header item runs past its record", 2, false, HeaderItem, 4, 9000, false, false, "item Length 9000"},
    };
    int minute = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Damage);
        TSimBytes chain;
        QStringList good;
        std::string damagedName, damagedTime;
        for (int k = 1; k <= 3; ++k) {
            ++minute;
            TSimInspection in = Inspection("Лопатка " + std::to_string(minute), minute);
            in.BrokenImage = k == c.Position && c.BrokenImage;
            TSimBytes record = SimInspectionRecord(in);
            if (k == c.Position) {
                if (c.Width == 2)
                    SimPut16(record, c.At, uint16_t(c.Value));
                else if (c.Width == 4)
                    SimPut32(record, c.At, c.Value);
                damagedName = in.Name;
                damagedTime = in.Stamp.Text();
            } else {
                good << QString::fromStdString(in.Name);
            }
            chain.insert(chain.end(), record.begin(), record.end());
        }
        std::string error;
        ASSERT_TRUE(SimFillArchive(Dev, 33, 2, chain, error)) << error;
        Prompter.Errors.clear();
        std::vector<TSyncTable> done = Sync();

        ASSERT_EQ(done.size(), 2u);
        const TSyncTable& eddy = done[0];
        EXPECT_EQ(eddy.Table, "EddyCurrent2");
        EXPECT_FALSE(eddy.Skipped);
        EXPECT_EQ(eddy.Added, 2);
        ASSERT_EQ(eddy.SkippedRecords.size(), 1u);
        const TSkippedRecord& skipped = eddy.SkippedRecords[0];
        EXPECT_EQ(skipped.Position, c.Position);
        EXPECT_EQ(skipped.HasName, c.HasName);
        EXPECT_EQ(skipped.Name, c.HasName ? damagedName : "");
        EXPECT_EQ(skipped.HasDateTime, c.HasDateTime);
        EXPECT_EQ(skipped.DateTime, c.HasDateTime ? damagedTime : "");
        EXPECT_NE(skipped.Reason.find(c.Reason), std::string::npos) << skipped.Reason;
        EXPECT_EQ(eddy.Program, "EddyCurrent");
        EXPECT_EQ(eddy.Archive, 2);
        EXPECT_TRUE(Prompter.Errors.empty()) << "the records are listed, not shown as a failure";

        EXPECT_EQ(done[1].Table, "Impedance2");
        EXPECT_TRUE(done[1].SkippedRecords.empty());
        EXPECT_EQ(Table("Impedance2").RowCount(), 6);
        QStringList names = Column("EddyCurrent2", &TResultRow::Name);
        EXPECT_EQ(names.mid(names.size() - 2), good);
        EXPECT_FALSE(names.contains(QString::fromStdString(damagedName)));
        for (const TResultRow& r : Table("EddyCurrent2").Rows())
            EXPECT_EQ(r.Image.size(), r.Width * r.Height) << r.Name.toStdString();
    }
    // Nothing of the damaged record was stored, so the next synchronisation names it again.
    std::vector<TSyncTable> again = Sync();
    EXPECT_EQ(again[0].Added, 0);
    ASSERT_EQ(again[0].SkippedRecords.size(), 1u);
    EXPECT_EQ(again[0].SkippedRecords[0].Position, 2);
}

// A chain that cannot be walked stops its own archive with the message it always had, naming the
// table; the archive's table keeps what it held, and the other archives are synchronised.
TEST_P(ArchiveSync, ABrokenChainStopsOnlyItsOwnArchive) {
    Sync();
    Table("EddyCurrent2").SetConclusion("2", "Годен");
    TSimBytes first = SimInspectionRecord(Inspection("Диск 1", 1));
    TSimBytes chain =
        SimInspectionChain({Inspection("Диск 1", 1), Inspection("Диск 2", 2), Inspection("Диск 3", 3)});
    SimPut32(chain, first.size(), 4); // the second record's Length, below a header's size
    std::string error;
    ASSERT_TRUE(SimFillArchive(Dev, 33, 2, chain, error)) << error;
    Table("Impedance2").DeleteRow("1");

    std::vector<TSyncTable> done = Sync();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_TRUE(done[0].Skipped);
    EXPECT_EQ(done[0].Problem.Id, "IDS_CorruptChain");
    EXPECT_NE(done[0].Problem.Detail.find("EddyCurrent2: "), std::string::npos) << done[0].Problem.Detail;
    ASSERT_EQ(Prompter.Errors.size(), 1u);
    EXPECT_EQ(Prompter.Errors[0].Id, "IDS_CorruptChain");
    EXPECT_EQ(Column("EddyCurrent2", &TResultRow::Conclusion), QStringList({"_", "Годен", "_", "_"}))
        << "not even the intact first record is stored; the table is as it was";
    EXPECT_FALSE(done[1].Skipped);
    EXPECT_EQ(done[1].Added, 1) << "the impedance archive was still read";
    EXPECT_EQ(Table("Impedance2").RowCount(), 6);
    EXPECT_EQ(Commands().back(), uint32_t(CmdEndExchange));
}

// Another workstation synchronising the same table holds its lock: this one waits its while and
// is told the database is locked, with nothing of that table stored; once the lock is let go the
// same synchronisation completes. On a server it must not wait for ever.
TEST_P(ArchiveSync, ALockAnotherWorkstationHoldsIsToldAfterItsWhileNotWaitedForEver) {
    Db = Files.Open(200);
    OpenInspectionTables(*Db, ArcDefsList);
    std::unique_ptr<TResultsDatabase> other = Files.Open(200);
    ASSERT_TRUE(other->IsOpen());
    {
        TResultsTransaction held(other->Connection(), "Impedance2");
        try {
            Sync();
            ADD_FAILURE() << "the synchronisation went through a held lock";
        } catch (const TKestaError& e) {
            EXPECT_EQ(e.Message.Id, "IDS_ResultsDbLocked");
        }
    }
    EXPECT_EQ(Table("Impedance2").RowCount(), 0) << "nothing of the locked table stored";
    for (const TSyncTable& t : Sync())
        EXPECT_FALSE(t.Skipped) << t.Table;
    EXPECT_EQ(Table("Impedance2").RowCount(), 6);
}

// An older table holds only the first 50 characters of a key, and the key's fixed part
// ("%05d_dd.mm.yyyy hh:mm:ss_") takes 26: a 24-character name fills the column exactly, so such a
// row may have been cut and is recognised like a longer one; a shorter key was stored whole.
TEST_P(ArchiveSync, OlderRowsAroundTheIdSizeAreRecognisedNotAddedAgain) {
    const QString longName = "Обшивка фюзеляжа, шпангоут 12";
    const int lengths[] = {23, 24, 25};
    std::vector<TSimInspection> records;
    QStringList inserts;
    for (int i = 0; i < 3; ++i) {
        TSimInspection in = Inspection(longName.left(lengths[i]).toStdString(), 10 + i);
        records.push_back(in);
        QString key = QString::fromStdString("00042_" + in.Stamp.Text() + "_" + in.Name);
        ASSERT_EQ(key.size(), 26 + lengths[i]);
        inserts << "INSERT INTO Impedance2 VALUES ('" + key.left(50) + "', '" + QString::number(i + 1) +
                       "', '" + QString::fromStdString(in.Name) + "', '" +
                       QString::fromStdString(in.Stamp.Text()) + "', " + Files.Bytes("00") +
                       ", 1, 1, 1, '00042', 'Годен " + QString::number(lengths[i]) +
                       "', 'ИП-12, 01201', '00007')";
    }
    Fill(32, records);
    Db.reset();
    QStringList sql = {
        "DROP TABLE Impedance2", "DELETE FROM KestaSchema WHERE TableName = 'Impedance2'",
        "CREATE TABLE Impedance2 (ID VARCHAR(50), Number VARCHAR(6), Name VARCHAR(32), DateTime "
        "VARCHAR(20), Image " +
            Files.Blob() +
            ", Width INTEGER, Height INTEGER, Step INTEGER, DeviceNumber VARCHAR(5), Conclusion "
            "VARCHAR(50), ProbeName VARCHAR(50), SliderNum VARCHAR(50))"};
    Files.Exec(sql + inserts);
    Db = Files.Open();
    OpenInspectionTables(*Db, ArcDefsList);

    std::vector<TSyncTable> done = Sync();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[1].Added, 0);
    std::vector<TResultRow> rows = Table("Impedance2").Rows(false);
    ASSERT_EQ(rows.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(lengths[i]);
        EXPECT_EQ(rows[size_t(i)].Conclusion, "Годен " + QString::number(lengths[i]));
        EXPECT_EQ(rows[size_t(i)].RecordKey.toStdString(),
                  "00042_" + records[size_t(i)].Stamp.Text() + "_" + records[size_t(i)].Name)
            << "the row now knows its whole key";
    }
    EXPECT_EQ(Sync()[1].Added, 0);
}

// The rows of a table come in the order they were appended, numbered 1..n in that order: past
// nine rows, where the order of the numbers as text differs, after a conclusion was typed and a
// row deleted, and with another detector's records behind them.
TEST_P(ArchiveSync, RowsKeepTheirAppendOrderNumberedOneToN) {
    std::vector<TSimInspection> records;
    QStringList names;
    for (int k = 1; k <= 12; ++k) {
        records.push_back(Inspection("R" + std::to_string(k), k));
        names << "R" + QString::number(k);
    }
    Fill(32, records);
    Sync();
    QStringList numbers;
    for (int k = 1; k <= 12; ++k)
        numbers << QString::number(k);
    EXPECT_EQ(Column("Impedance2", &TResultRow::Name), names);
    EXPECT_EQ(Column("Impedance2", &TResultRow::Number), numbers);

    ASSERT_TRUE(Table("Impedance2").SetConclusion("10", "Трещина"));
    ASSERT_TRUE(Table("Impedance2").DeleteRow("2"));
    EXPECT_EQ(Sync()[1].Added, 1);
    Info.SerialNo = 7;
    EXPECT_EQ(Sync()[1].Added, 12);

    QStringList expected = names;
    expected.removeAt(1);
    expected << "R2" << names;
    for (int k = 13; k <= 24; ++k)
        numbers << QString::number(k);
    // As this connection and as another program reads them.
    std::vector<std::vector<TResultRow>> views{Table("Impedance2").Rows(false)};
    auto other = Files.Open();
    views.push_back(other->OpenTable("Impedance2").Rows(false));
    for (const std::vector<TResultRow>& rows : views) {
        QStringList got, gotNumbers;
        for (const TResultRow& r : rows) {
            got << r.Name;
            gotNumbers << r.Number;
        }
        EXPECT_EQ(got, expected);
        EXPECT_EQ(gotNumbers, numbers);
        ASSERT_EQ(rows.size(), 24u);
        EXPECT_EQ(rows[8].Conclusion, "Трещина") << "R10 keeps its conclusion at its place";
        EXPECT_EQ(rows[11].DeviceNumber, "00042");
        EXPECT_EQ(rows[12].DeviceNumber, "00007");
    }
}

TEST_P(ArchiveSync, UnwritableTableIsReportedAndTheOthersAreSynchronised) {
    Db.reset();
    Files.Exec({"DROP TABLE Impedance2", "CREATE TABLE Impedance2 (Other INTEGER)"});
    Db = Files.Open();
    OpenInspectionTables(*Db, ArcDefsList);
    std::vector<TSyncTable> done = Sync();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].Added, 4);
    EXPECT_TRUE(done[1].Skipped);
    ASSERT_EQ(Prompter.Errors.size(), 1u);
    EXPECT_EQ(Prompter.Errors[0].Id, "IDS_ResultsTableUnavailable");
    EXPECT_EQ(TResultsFixture::Lower(TResultsFixture::ColumnNames(*Db, "Impedance2")),
              QStringList({"other"}));
}

// A synchronisation killed in the middle of an archive: the next start finds whole rows only.
TEST_P(ArchiveSync, KilledInTheMiddleLeavesWholeRowsOnly) {
    LayPrograms({{32, 2u << 20}});
    Fill(32, {Inspection("R1", 1), Inspection("R2", 2)});
    Sync();
    Fill(32, SimGeneratedInspections(32, 3000, 16, 12));
    Db.reset();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Appends until well past what the page cache holds, tells the parent, then waits to die.
        close(ready[0]);
        Db = Files.Open();
        OpenInspectionTables(*Db, ArcDefsList);
        // A small page cache, so the open transaction has written into the database file.
        if (GetParam() == TTestEngine::Sqlite)
            QSqlQuery(Db->Connection()).exec("PRAGMA cache_size = 8");
        static int appended = 0;
        static int signalFd = ready[1];
        BuildArcDefsList([](TArchive& store, uint32_t index, std::vector<std::string>& texts) {
            DecodeFlawRecord(store, index, texts);
            if (++appended == 2500) {
                char c = 1;
                (void)!write(signalFd, &c, 1);
                pause();
            }
        });
        Sync();
        _exit(0);
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    ASSERT_TRUE(WIFSIGNALED(status));

    Db = Files.Open();
    ASSERT_TRUE(Db->IsOpen()) << Db->Error().toStdString();
    TResultsTable& t = Db->OpenTable("Impedance2");
    ASSERT_EQ(t.State(), TTableState::Ready);
    EXPECT_EQ(Column("Impedance2", &TResultRow::Name), QStringList({"R1", "R2"}));
    EXPECT_EQ(Column("Impedance2", &TResultRow::Number), QStringList({"1", "2"}));
    EXPECT_EQ(t.Rows(true).at(1).Image.size(), 48 * 32);
    // And the interrupted archive goes in whole the next time.
    BuildArcDefsList(DecodeFlawRecord);
    Db->OpenTable("EddyCurrent2");
    Attach();
    std::vector<TSyncTable> done = Sync();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].Added, 3000);
    EXPECT_EQ(done[0].Rows, 3002);
}

// Two workstations synchronising into one database at the same time, starting on an empty
// database, from detectors whose archives overlap (the same serial number, half of the records in
// both): the schema is made once, every record is stored once, and the rows are numbered 1..n
// whichever of them came first.
TEST_P(ArchiveSync, TwoProcessesSynchronisingAtOnceStoreEachRecordOnce) {
    LayPrograms({{32, 2u << 20}});
    const int n = 1000;
    std::vector<TSimInspection> all = SimGeneratedInspections(32, n + n / 2, 8, 6);
    Db.reset();
    Files.Exec({"DROP TABLE Impedance2", "DROP TABLE EddyCurrent2", "DROP TABLE KestaSchema"});
    int go[2], report[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(report), 0);
    pid_t children[2];
    for (int k = 0; k < 2; ++k) {
        pid_t& child = children[k];
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(go[1]);
            close(report[0]);
            Fill(32, std::vector<TSimInspection>(all.begin() + k * (n / 2), all.begin() + k * (n / 2) + n));
            char c = 0;
            (void)!read(go[0], &c, 1);
            int64_t added = -1;
            try {
                Db = Files.Open();
                OpenInspectionTables(*Db, ArcDefsList);
                std::vector<TSyncTable> done = Sync();
                if (done.size() == 1 && !done[0].Skipped)
                    added = done[0].Added;
            } catch (...) {
            }
            (void)!write(report[1], &added, sizeof added);
            _exit(added < 0 ? 1 : 0);
        }
    }
    close(go[0]);
    close(report[1]);
    const char start[2] = {1, 1};
    ASSERT_EQ(write(go[1], start, 2), 2);
    close(go[1]);
    int64_t total = 0;
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a synchronisation failed";
        int64_t added = 0;
        ASSERT_EQ(read(report[0], &added, sizeof added), ssize_t(sizeof added));
        total += std::max<int64_t>(added, 0);
    }
    close(report[0]);
    const int expected = n + n / 2;
    EXPECT_EQ(total, expected) << "between them the two stored each record once";

    Db = Files.Open();
    OpenInspectionTables(*Db, ArcDefsList);
    std::vector<TResultRow> rows = Table("Impedance2").Rows(false);
    ASSERT_EQ(rows.size(), size_t(expected));
    std::set<QString> keys;
    for (size_t i = 0; i < rows.size(); ++i) {
        keys.insert(rows[i].RecordKey);
        EXPECT_EQ(rows[i].Number, QString::number(i + 1));
    }
    EXPECT_EQ(keys.size(), size_t(expected));
}

// The server goes away in the middle of an archive: a message that says so, nothing of that
// archive stored, and the next synchronisation, on the same window's connection, completes.
TEST_P(ArchiveSync, ServerLostInTheMiddleStoresNothingAndTheNextSynchronisationCompletes) {
    if (GetParam() == TTestEngine::Sqlite)
        GTEST_SKIP() << "a database file has no server to lose";
    LayPrograms({{32, 2u << 20}});
    Fill(32, {Inspection("R1", 1), Inspection("R2", 2)});
    Sync();
    Table("Impedance2").SetConclusion("2", "Годен");
    Fill(32, SimGeneratedInspections(32, 600, 8, 6));
    Attach();
    QSqlQuery whoAmI(Db->Connection());
    ASSERT_TRUE(whoAmI.exec("SELECT pg_backend_pid()") && whoAmI.next());
    static QString backend;
    static TResultsFixture* files;
    static int decoded;
    backend = whoAmI.value(0).toString();
    whoAmI.finish();
    files = &Files;
    decoded = 0;
    BuildArcDefsList([](TArchive& store, uint32_t index, std::vector<std::string>& texts) {
        DecodeFlawRecord(store, index, texts);
        // An administrator ends the connection from another one, rows of the archive appended.
        if (++decoded == 400)
            files->Exec({"SELECT pg_terminate_backend(" + backend + ")"});
    });
    try {
        Sync();
        ADD_FAILURE() << "the synchronisation reported success";
    } catch (const TKestaError& e) {
        EXPECT_EQ(e.Message.Id, "IDS_ResultsServerLost") << e.Message.Detail;
        ASSERT_FALSE(e.Message.Args.empty());
        EXPECT_NE(e.Message.Args[0].find(Files.Options().DatabaseName.toStdString()), std::string::npos);
    }
    EXPECT_EQ(Commands().back(), uint32_t(CmdEndExchange));
    {
        auto other = Files.Open();
        std::vector<TResultRow> rows = other->OpenTable("Impedance2").Rows(false);
        ASSERT_EQ(rows.size(), 2u) << "nothing of the interrupted archive is stored";
        EXPECT_EQ(rows[1].Conclusion, "Годен");
    }
    BuildArcDefsList(DecodeFlawRecord);
    std::vector<TSyncTable> done = Sync();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].Added, 600);
    EXPECT_EQ(done[0].Rows, 602);
    EXPECT_EQ(Column("Impedance2", &TResultRow::Conclusion).at(1), "Годен");
}
