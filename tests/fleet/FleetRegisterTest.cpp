// The register, the history and the production log in the results database, on both engines:
// made beside the results in a database that has none of them, a detector's row kept across
// sightings, and a database that cannot be reached costing only a warning.
#include "FleetRegister.h"
#include "Detector.h"
#include "FleetRecorder.h"
#include "InstantDefragWaiter.h"
#include "Items.h"
#include "OperationJournal.h"
#include "ResultsDatabase.h"
#include "ScriptedPrompter.h"
#include "SimDevice.h"
#include "SimStore.h"
#include "SimUsb.h"
#include "SystemUpdate.h"
#include "inspection/ResultsFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <utility>

namespace {

// Fixture run once per engine, and skipped when the fixture reports that engine unavailable. Each
// test gets its own results database as Db, which the tests hand to one or more TFleetRegister
// objects through its connection.
class FleetRegister : public ::testing::TestWithParam<TTestEngine> {
protected:
    // The skip comes before the open, so a skipped test never touches Db. The assert stops a test
    // whose database did not open, and prints the database's own error.
    void SetUp() override {
        if (!F.Available())
            GTEST_SKIP() << TResultsFixture::SkipReason();
        Db = F.Open();
        ASSERT_TRUE(Db->IsOpen()) << Db->Error().toStdString();
    }

    int SchemaRows(const QString& table) {
        QSqlQuery q(Db->Connection());
        q.prepare("SELECT COUNT(*), MAX(Version) FROM KestaSchema WHERE TableName = ?");
        q.addBindValue(table);
        EXPECT_TRUE(q.exec() && q.next()) << q.lastError().text().toStdString();
        // A single schema row gives its Version. Otherwise the count comes back negated: two rows
        // give -2 and none gives 0. A duplicate or missing row therefore cannot match a positive
        // SchemaVersion.
        return q.value(0).toInt() == 1 ? q.value(1).toInt() : -q.value(0).toInt();
    }

    // Built from GetParam() when the fixture is constructed, before SetUp runs, so one test uses
    // one engine throughout.
    TResultsFixture F{GetParam()};
    std::unique_ptr<TResultsDatabase> Db;
};

// A full sighting of one detector, in which only serial and LastSeen vary. Two calls for the same
// serial differ only in their time. Programs and LastSync are left at TFleetEntry's defaults here.
TFleetEntry Seen(int64_t serial, const QString& at) {
    TFleetEntry e;
    e.Serial = serial;
    e.HardwareVersion = 3;
    e.ManufactureDate = "2008-06-09";
    e.SystemVersion = 113;
    e.FpgaVersion = 102;
    // 1 << 20 is 1,048,576 and 8 << 20 is 8,388,608, both well inside int before the assignment.
    e.Memory0Size = 1 << 20;
    e.Memory1Size = 8 << 20;
    e.LastSeen = at;
    e.Workstation = "bench-1";
    e.User = "ivanov";
    return e;
}

} // namespace

TEST_P(FleetRegister, IsMadeBesideTheResultsOfADatabaseThatHasNoneOfItsTables) {
    TResultsTable& results = Db->OpenTable("Impedance2");
    ASSERT_TRUE(results.Writable());
    TResultRow row;
    row.RecordKey = "00042_x";
    row.ID = "00042_x";
    row.Seq = 1;
    ASSERT_TRUE(results.Append(row));
    // Taken before Prepare, so the check after it shows that Prepare left the results table's own
    // schema row untouched.
    const int resultsVersion = SchemaRows("Impedance2");

    TFleetRegister reg(Db->Connection());
    // Reading a register whose tables do not exist yet must give an empty answer, not an error.
    EXPECT_FALSE(reg.Present());
    EXPECT_TRUE(reg.Detectors().empty()) << "a database without the register reads as empty";
    reg.Prepare();
    for (const QString& t : TFleetRegister::TableNames())
        EXPECT_EQ(SchemaRows(t), TFleetRegister::SchemaVersion) << t.toStdString();
    EXPECT_EQ(SchemaRows("Impedance2"), resultsVersion) << "the results table's own row stays";
    EXPECT_EQ(results.RowCount(), 1);

    // Another workstation starting on it finds everything made and adds no second schema row.
    auto other = F.Open();
    // A second connection from the same fixture, so this Prepare finds the tables the first one
    // already made.
    TFleetRegister again(other->Connection());
    again.Prepare();
    again.Record(Seen(42, "2026-12-01T08:00:00Z"));
    for (const QString& t : TFleetRegister::TableNames())
        EXPECT_EQ(SchemaRows(t), TFleetRegister::SchemaVersion) << t.toStdString();
    // reg, on the first connection, sees the detector recorded through the other one, so the rows
    // are read from the database and not held per object.
    EXPECT_TRUE(reg.HasDetectors());
}

TEST_P(FleetRegister, ASightingKeepsWhatItDoesNotBringAndReplacesWhatItDoes) {
    TFleetRegister reg(Db->Connection());
    TFleetEntry first = Seen(42, "2026-12-01T08:00:00Z");
    first.Programs = std::vector<TFleetProgram>{{32, "Импеданс", 100}, {33, "Вихретоковый", 110}};
    first.LastSync = "2026-12-01T08:00:00Z";
    reg.Record(first);

    // Each case changes a fresh sighting before it is recorded. It then states the programs count,
    // the LastSync and the system version the single row should hold afterwards.
    struct TCase {
        const char* What;
        std::function<void(TFleetEntry&)> Change;
        size_t Programs;
        const char* LastSync;
        std::optional<int> System;
    };
    // The cases run in order and build on each other. Cases 3 and 4 expect the empty list left by
    // case 2, and case 4 expects the synchronisation time set by case 3.
    const TCase cases[] = {
        {"a list that could not be read keeps the one held", [](TFleetEntry& e) { e.Programs.reset(); }, 2,
         "2026-12-01T08:00:00Z", 113},
        {"a read list replaces it, an empty one too",
         [](TFleetEntry& e) { e.Programs = std::vector<TFleetProgram>{}; }, 0, "2026-12-01T08:00:00Z", 113},
        {"a synchronisation moves its time", [](TFleetEntry& e) { e.LastSync = "2026-12-03T09:00:00Z"; }, 0,
         "2026-12-03T09:00:00Z", 113},
        {"a system program gone is gone from the row", [](TFleetEntry& e) { e.SystemVersion.reset(); }, 0,
         "2026-12-03T09:00:00Z", std::nullopt},
    };
    // Days start at 2, after the first sighting on day 1, and rise by one per case: case 1 on 02,
    // case 4 on 05. LastSeen follows each sighting while FirstSeen stays at day 1.
    int day = 2;
    for (const TCase& c : cases) {
        // Padded to two digits with '0', so day 2 becomes "02".
        TFleetEntry e = Seen(42, QString("2026-12-%1T10:00:00Z").arg(day++, 2, 10, QChar('0')));
        c.Change(e);
        reg.Record(e);
        std::vector<TFleetEntry> all = reg.Detectors();
        ASSERT_EQ(all.size(), 1u) << c.What;
        EXPECT_EQ(all[0].FirstSeen, "2026-12-01T08:00:00Z") << c.What;
        EXPECT_EQ(all[0].LastSeen, e.LastSeen) << c.What;
        ASSERT_TRUE(all[0].Programs.has_value()) << c.What;
        EXPECT_EQ(all[0].Programs->size(), c.Programs) << c.What;
        EXPECT_EQ(all[0].LastSync, c.LastSync) << c.What;
        EXPECT_EQ(all[0].SystemVersion, c.System) << c.What;
    }
}

TEST_P(FleetRegister, HistoryAndProductionRowsComeBackInOrderAndByFilter) {
    TFleetRegister reg(Db->Connection());
    TOperationJournal update;
    update.Operation = TJournalOperation::Update;
    update.Serial = 42;
    update.ProgramId = 32;
    update.OldVersion = 100;
    update.Version = 105;
    update.NameEn = "Impedance";
    // The second argument becomes the event's Succeeded flag, as History shows it: true for this
    // update, false for the removal below.
    TFleetEvent ev = EventOf(update, true);
    ev.Time = "2026-12-01T08:00:00Z";
    // An event handed in with the sighting goes into the history beside it; AddEvent below stores
    // one on its own.
    reg.Record(Seen(42, ev.Time), &ev);
    TOperationJournal removal;
    removal.Operation = TJournalOperation::Removal;
    removal.Serial = 42;
    removal.ProgramId = 33;
    removal.Version = 110;
    ev = EventOf(removal, false);
    ev.Time = "2026-12-01T08:05:00Z";
    reg.AddEvent(ev);

    // Events come back in time order. The journal's operation becomes the text "update" or
    // "remove". For the removal, its Version lands in OldVersion and NewVersion stays empty.
    std::vector<TFleetEvent> history = reg.History(42);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].Operation, "update");
    EXPECT_EQ(history[0].OldVersion, 100);
    EXPECT_EQ(history[0].NewVersion, 105);
    EXPECT_TRUE(history[0].Succeeded);
    EXPECT_EQ(history[1].Operation, "remove");
    EXPECT_EQ(history[1].OldVersion, 110);
    EXPECT_EQ(history[1].NewVersion, std::nullopt);
    EXPECT_FALSE(history[1].Succeeded);
    // A serial with no events gives an empty history rather than failing.
    EXPECT_TRUE(reg.History(43).empty());

    // Four rows on days 1 to 4. i % 2 alternates the serial between 100 and 101, and i == 2, day
    // 3, is the only failure.
    for (int i = 0; i < 4; ++i) {
        TProductionRow r;
        r.Time = QString("2026-12-0%1T12:00:00Z").arg(i + 1);
        r.Serial = 100 + i % 2;
        r.Operation = "identity";
        r.Packages = {{"system.spg", "ab12"}};
        r.Succeeded = i != 2;
        r.Error = i == 2 ? "timeout" : "";
        reg.AddProduction(r);
    }
    struct TCase {
        TProductionFilter Filter;
        std::vector<int> Days;
    };
    // The time bounds are inclusive: 02T00:00:00 to 03T23:59:59 keeps days 2 and 3. Serial 101 is
    // the odd i, days 2 and 4. -1 in the last field, as in the first three filters, restricts
    // nothing by itself.
    const TCase cases[] = {
        {{}, {1, 2, 3, 4}},
        {{"2026-12-02T00:00:00Z", "2026-12-03T23:59:59Z", std::nullopt, -1}, {2, 3}},
        {{"", "", 101, -1}, {2, 4}},
        {{"", "", std::nullopt, 2}, {3, 4}},
    };
    for (const TCase& c : cases) {
        std::vector<TProductionRow> rows = reg.Production(c.Filter);
        std::vector<int> days;
        // Characters 8 and 9 of "2026-12-03T..." are the day, "03", which gives 3.
        for (const TProductionRow& r : rows)
            days.push_back(r.Time.mid(8, 2).toInt());
        EXPECT_EQ(days, c.Days);
    }
    std::vector<TProductionRow> all = reg.Production({});
    // all[2] is day 3, the failed row; its error text and its package hash come back as they were
    // stored.
    EXPECT_FALSE(all[2].Succeeded);
    EXPECT_EQ(all[2].Error, "timeout");
    ASSERT_EQ(all[0].Packages.size(), 1u);
    EXPECT_EQ(all[0].Packages[0].Sha256, "ab12");
}

// Every TEST_P above runs once for SQLite and once for PostgreSQL, and EngineName labels each
// instance.
INSTANTIATE_TEST_SUITE_P(Engines, FleetRegister,
                         ::testing::Values(TTestEngine::Sqlite, TTestEngine::Postgres), EngineName);

// The recorder over a simulated detector: the row it writes, and a database it cannot reach.
TEST(FleetRecorder, WritesTheDetectorAsReadAndOnlyWarnsWhenTheDatabaseCannotBeReached) {
    QTemporaryDir dir;
    std::string error;
    const std::string sim = dir.filePath("sim").toStdString();
    // The "demo" preset makes the simulated detector that reads as serial 42 below.
    ASSERT_TRUE(InitSimFolder(sim, "demo", error)) << error;
    TDetector d;
    ASSERT_TRUE(d.Open(sim, error)) << error;
    d.CheckConnection();
    ASSERT_EQ(d.State(), TAttachState::Ready);

    TResultsOptions o;
    o.DatabaseName = TResultsDatabase::DefaultFile(dir.path());
    TResultsDatabase db(o);
    ASSERT_TRUE(db.Open());
    // The pair becomes the row's workstation and user: "bench-1" shows up in Workstation.
    TFleetRecorder recorder({"bench-1", "ivanov"}, TLanguageId::English);
    recorder.SetDatabase(&db);
    TMessage warning = recorder.DetectorSeen(d);
    // An empty Id means no warning was raised.
    EXPECT_EQ(warning.Id, "") << warning.Detail;
    std::vector<TFleetEntry> all = recorder.Register()->Detectors();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].Serial, 42);
    EXPECT_EQ(all[0].Workstation, "bench-1");
    // The memory size in the row is the one the detector read when it opened.
    EXPECT_EQ(all[0].Memory1Size, int64_t(d.DevInfo.FlashSize[1]));
    ASSERT_TRUE(all[0].Programs.has_value());
    ASSERT_EQ(all[0].Programs->size(), size_t(d.Programs.Count()));
    EXPECT_FALSE(all[0].SystemVersion == std::nullopt);
    // No synchronisation has run, so LastSync stays empty.
    EXPECT_TRUE(all[0].LastSync.isEmpty());

    // A database file that is not a database: nothing thrown, one warning naming it.
    const QString bad = dir.filePath("NotADatabase.db");
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' make an existing file that is not a database. Open then fails instead
        // of creating a fresh database.
        f.write(QByteArray(4096, 'x'));
    }
    TResultsOptions badOptions;
    badOptions.DatabaseName = bad;
    TResultsDatabase broken(badOptions);
    EXPECT_FALSE(broken.Open());
    recorder.SetDatabase(&broken);
    warning = recorder.DetectorSeen(d, true);
    EXPECT_EQ(warning.Id, "IDS_FleetNotRecorded");
    // The warning's only argument is the database file's name.
    EXPECT_EQ(warning.Args, std::vector<std::string>{bad.toStdString()});
    recorder.SetDatabase(nullptr);
    // With no database at all, the end of an operation still gives the same warning instead of
    // failing.
    EXPECT_EQ(recorder.OperationFinished(TOperationJournal(), true).Id, "IDS_FleetNotRecorded");
    d.Close();
}

// Writing the row costs the detector no transfer (tests of the device's command sequence see only
// the operations' own), yet the row holds what the detector holds: the programs as the listing read
// them, after an update and a removal moved them about, and the system version the attach found or
// a system update wrote.
TEST(FleetRecorder, TheRowReadsNothingFromTheDetectorAndFollowsItsOperations) {
    QTemporaryDir dir;
    std::string error;
    TSimDevice dev;
    ASSERT_TRUE(ApplySimPreset(dev, "demo", error)) << error;
    TDetector d;
    // The detector reaches dev through the bound simulated USB, so dev.TransferCount counts every
    // exchange it makes.
    d.Usb.SetApi(BindSimUsb(&dev));
    ASSERT_TRUE(d.Usb.CheckConnection());
    ASSERT_EQ(d.Attach(), TAttachState::Ready);
    TResultsOptions o;
    o.DatabaseName = TResultsDatabase::DefaultFile(dir.path());
    TResultsDatabase db(o);
    ASSERT_TRUE(db.Open());
    TFleetRecorder recorder({"bench-1", "ivanov"}, TLanguageId::English);
    recorder.SetDatabase(&db);
    TScriptedPrompter prompter;
    TInstantDefragWaiter waiter;
    // A fresh install environment for each operation. Each one lives in its own braces and is gone
    // before checkRow reads the detector.
    auto env = [&] {
        return d.InstallEnv(prompter, waiter, TLanguageId::English, true, dir.path().toStdString());
    };

    auto checkRow = [&](const std::string& step) {
        SCOPED_TRACE(step);
        // Sampled right before DetectorSeen. An unchanged count afterwards shows the row was
        // written from what the detector object already held.
        const uint64_t before = dev.TransferCount();
        TMessage warning = recorder.DetectorSeen(d);
        EXPECT_EQ(warning.Id, "") << warning.Detail;
        EXPECT_EQ(dev.TransferCount(), before) << "the register read from the detector";
        std::vector<TFleetEntry> rows = recorder.Register()->Detectors();
        ASSERT_EQ(rows.size(), 1u);
        // Compared with the detector read afterwards, header by header.
        std::vector<std::pair<int, int>> held, recorded;
        // The expected list is read only after the transfer check, because reading headers may
        // itself talk to the device.
        for (int i = 0; i < d.Programs.Count(); ++i) {
            TProgramHeader h = d.Programs.ReadProgramHeader(i);
            held.emplace_back(h.ProgramId, h.Version);
        }
        ASSERT_TRUE(rows[0].Programs.has_value());
        for (const TFleetProgram& p : *rows[0].Programs)
            recorded.emplace_back(p.Id, p.Version);
        EXPECT_EQ(recorded, held);
        // The system record's header is read raw from memory 0 and decoded, giving the version the
        // row must carry.
        uint8_t raw[TProgramHeader::ByteSize] = {};
        ReadItem(d.ArcFlash[0], d.SystemRecordAddress(), 0, raw, sizeof raw);
        EXPECT_EQ(rows[0].SystemVersion, std::optional<int>(TProgramHeader::FromBytes(raw).Version));
    };

    checkRow("attach");
    const int before = d.Programs.Count();
    {
        TInstallEnv e = env();
        // An update keeps the count the same, which the assert below checks, so the program was
        // replaced and not added.
        ASSERT_EQ(InstallPackage(e, KESTA_TEST_DATA "/impedance-106.pkg"), TInstallOutcome::Installed)
            << ::testing::PrintToString(prompter.Ids());
    }
    ASSERT_EQ(d.Programs.Count(), before);
    checkRow("update of a program");
    {
        TInstallEnv e = env();
        ASSERT_TRUE(RemoveProgram(e, 0));
    }
    ASSERT_EQ(d.Programs.Count(), before - 1);
    checkRow("removal of the first program");
    {
        TInstallEnv e = env();
        bool offered = false;
        // std::exchange returns the old false on the first call, so the package path is offered
        // once; later calls get an empty string.
        ASSERT_TRUE(RunSystemUpdate(e, [&] {
            return std::exchange(offered, true) ? std::string() : KESTA_TEST_DATA "/system.spg";
        })) << ::testing::PrintToString(prompter.Ids());
    }
    ASSERT_EQ(d.SystemVersion, std::optional<uint16_t>(114));
    checkRow("system update");
    d.Close();
    BindSimUsb(nullptr);
}

// The journal's listener hears every end, a failure included, and cannot turn it into another.
TEST(FleetRecorder, TheJournalTellsHowEachOperationEnded) {
    QTemporaryDir dir;
    std::vector<std::pair<int, bool>> heard;
    // The listener records each ended operation as a (ProgramId, ok) pair.
    TJournalPlace place{dir.path().toStdString(), 42, {}, false, [&](const TOperationJournal& j, bool ok) {
                            heard.emplace_back(j.ProgramId, ok);
                        }};
    TOperationJournal note;
    note.Operation = TJournalOperation::Install;
    note.ProgramId = 32;
    {
        TJournalScope scope(place, note);
        // Complete marks success, which is heard as (32, true).
        scope.Complete();
    }
    note.ProgramId = 33;
    try {
        TJournalScope scope(place, note);
        // The throw leaves the scope without Complete, which is heard as (33, false).
        throw std::runtime_error("write failed");
    } catch (const std::runtime_error&) {
    }
    // Declined on the way: it ended without a failure, but did not do what it set out to.
    note.ProgramId = 35;
    { TJournalScope scope(place, note); }
    // A listener that throws. The scope ends inside EXPECT_NO_THROW, so ending it must swallow the
    // throw. Program 34 never reaches heard, because the recording listener has been replaced.
    place.Finished = [](const TOperationJournal&, bool) { throw std::runtime_error("listener"); };
    note.ProgramId = 34;
    EXPECT_NO_THROW({ TJournalScope scope(place, note); });
    // Even with the listener failing, the journal for 34 ended, so no unfinished operation is left
    // for serial 42.
    EXPECT_FALSE(FindUnfinished(dir.path().toStdString(), 42)) << "the journal ended as before";
    // Three ends are heard: 32, 33 and 35, the declined one reading as false.
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0], std::make_pair(32, true));
    EXPECT_EQ(heard[1], std::make_pair(33, false));
    EXPECT_EQ(heard[2], std::make_pair(35, false));
}
