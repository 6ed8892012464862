// The register as kestactl keeps it, on both engines: two simulated detectors attached,
// installed to, removed from and synchronised; two processes attaching the same detector at once;
// and the production log of the factory verbs.
#include "SimStore.h"
#include "inspection/ResultsFixture.h"

#include "RunCommand.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Each test runs once per engine; SetUp skips it when the fixture's engine is not available, and
// otherwise makes two simulators, a and b, from the demo preset under the fixture's folder.
class FleetVerbs : public ::testing::TestWithParam<TTestEngine> {
protected:
    void SetUp() override {
        if (!F.Available())
            GTEST_SKIP() << TResultsFixture::SkipReason();
        Root = std::filesystem::path(F.Dir.path().toStdString());
        std::string error;
        for (const char* sim : {"a", "b"})
            ASSERT_TRUE(InitSimFolder((Root / sim).string(), "demo", error)) << error;
        TResultsOptions o = F.Options();
        // A server engine gets the postgres connection flags, with --db-user only when the fixture
        // names a user; otherwise the register is an SQLite base in Root/Bases.
        if (o.IsServer())
            DbArgs = " --db-driver postgres --db-host " + o.Host.toStdString() + " --db-port " +
                     std::to_string(o.Port) + " --db-name " + o.DatabaseName.toStdString() +
                     (o.User.isEmpty() ? "" : " --db-user " + o.User.toStdString());
        else
            DbArgs = " --bases " + (Root / "Bases").string();
    }

    // Both simulators share one backup folder and the same DbArgs, so detectors a and b meet in
    // one register.
    std::string Kestactl(const std::string& sim) {
        return std::string(KESTACTL_PATH) + " --lang en --simulator " + (Root / sim).string() +
               " --backup-dir " + (Root / "backups").string() + DbArgs;
    }
    TCommandRun Run(const std::string& sim, const std::string& args) {
        // Standard input comes from /dev/null, so a verb that asks a question reads end of input
        // at once and does not wait.
        return RunCommand(Kestactl(sim) + " " + args + " </dev/null");
    }
    // Standard output alone, as JSON.
    QJsonObject Json(const std::string& args) {
        // The subshell drops standard error, so only the JSON answer reaches the parser; the run
        // always goes through simulator a, and fleet still lists every detector in the register.
        TCommandRun r = RunCommand("(" + Kestactl("a") + " --json " + args + " 2>/dev/null)");
        EXPECT_EQ(r.Exit, 0) << r.Output;
        return QJsonDocument::fromJson(QByteArray::fromStdString(r.Output)).object();
    }
    // Returns the first detector whose serial string matches, or an empty object when none does,
    // which the tests check with isEmpty.
    static QJsonObject BySerial(const QJsonObject& fleet, const QString& serial) {
        for (const QJsonValue& v : fleet["detectors"].toArray())
            if (v.toObject()["serial"].toString() == serial)
                return v.toObject();
        return {};
    }

    TResultsFixture F{GetParam()};
    std::filesystem::path Root;
    std::string DbArgs;
};

// A run is quiet when it exits with 0 and its output nowhere contains "warning".
void ExpectQuiet(const TCommandRun& r) {
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output.find("warning"), std::string::npos) << r.Output;
}

} // namespace

TEST_P(FleetVerbs, TheRegisterFollowsAttachInstallRemovalAndSyncOfTwoDetectors) {
    // b's serial becomes 77 first, so the two detectors register under different serials; a plain
    // info attaches a.
    ExpectQuiet(Run("b", "set-serial 77 --factory"));
    ExpectQuiet(Run("a", "info"));
    QJsonObject fleet = Json("fleet");
    ASSERT_EQ(fleet["detectors"].toArray().size(), 2) << QJsonDocument(fleet).toJson().toStdString();
    QJsonObject a = BySerial(fleet, "00042"), b = BySerial(fleet, "00077");
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    const int programs = a["programs"].toArray().size();
    ASSERT_GE(programs, 2);
    // b runs the same demo preset, so it holds as many programs as a.
    EXPECT_EQ(b["programs"].toArray().size(), programs);
    // No sync has run yet; every listed key must be present even where its value is null.
    EXPECT_TRUE(a["lastSync"].isNull());
    EXPECT_FALSE(a["workstation"].toString().isEmpty());
    EXPECT_LE(a["firstSeen"].toString(), a["lastSeen"].toString());
    for (const char* key : {"serial", "hardwareVersion", "systemVersion", "fpgaVersion", "firstSeen",
                            "lastSeen", "lastSync", "workstation", "user", "programs"})
        EXPECT_TRUE(a.contains(key)) << key;

    // Removing by name leaves one program fewer and one successful remove in a's history.
    ExpectQuiet(Run("a", "remove \"Impedance flaw detector\" --yes"));
    QJsonObject shown = Json("fleet show 42");
    EXPECT_EQ(shown["programs"].toArray().size(), programs - 1);
    QJsonArray history = shown["history"].toArray();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].toObject()["operation"], "remove");
    EXPECT_EQ(history[0].toObject()["result"], "success");

    // Installing impedance-100 brings the count back and adds an install with new version 1.00 as
    // the second history entry; 77's history stays empty.
    ExpectQuiet(Run("a", std::string("install ") + KESTA_TEST_DATA + "/impedance-100.pkg --yes"));
    shown = Json("fleet show 42");
    EXPECT_EQ(shown["programs"].toArray().size(), programs);
    history = shown["history"].toArray();
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history[1].toObject()["operation"], "install");
    EXPECT_EQ(history[1].toObject()["newVersion"], "1.00");
    EXPECT_TRUE(Json("fleet show 77")["history"].toArray().isEmpty()) << "the other detector's history";

    // A sync of b sets only b's lastSync, and a's firstSeen keeps the value from the first
    // listing.
    ExpectQuiet(Run("b", "sync --yes"));
    fleet = Json("fleet");
    EXPECT_FALSE(BySerial(fleet, "00077")["lastSync"].isNull());
    EXPECT_TRUE(BySerial(fleet, "00042")["lastSync"].isNull());
    EXPECT_EQ(BySerial(fleet, "00042")["firstSeen"].toString(), a["firstSeen"].toString())
        << "first seen stays";

    // A serial not in the register gives exit 1.
    TCommandRun missing = Run("a", "fleet show 99");
    EXPECT_EQ(missing.Exit, 1) << missing.Output;
}

TEST_P(FleetVerbs, TwoProcessesAttachingTheSameDetectorAtOnceLeaveOneRow) {
    // a2 is a copy of a, so both simulators report serial 42; eight rounds run info on both at
    // once, and however the two attaches interleave, no run may warn and the register must hold
    // one row.
    std::filesystem::copy(Root / "a", Root / "a2", std::filesystem::copy_options::recursive);
    for (int round = 0; round < 8; ++round) {
        TCommandRun both = RunCommand("(" + Kestactl("a") + " info & " + Kestactl("a2") + " info & wait)");
        EXPECT_EQ(both.Output.find("warning"), std::string::npos) << both.Output;
    }
    QJsonArray all = Json("fleet")["detectors"].toArray();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].toObject()["serial"], "00042");
}

TEST_P(FleetVerbs, FactoryWritesAreLoggedFailedOnesIncluded) {
    // The first log row is a successful identity write under the serial the detector already had.
    ExpectQuiet(Run("a", "set-hw 7 --factory"));
    // A package that is not there: refused before anything is written, and logged as failed.
    TCommandRun refused = Run("a", "flash-system " + (Root / "missing.spg").string() +
                                       " --serial 9 --date 1 2 2020 --hw 3 --factory");
    EXPECT_EQ(refused.Exit, 1) << refused.Output;
    QJsonArray rows = Json("production-log")["rows"].toArray();
    ASSERT_EQ(rows.size(), 2) << QJsonDocument(rows).toJson().toStdString();
    QJsonObject hw = rows[0].toObject(), failed = rows[1].toObject();
    EXPECT_EQ(hw["operation"], "identity");
    EXPECT_EQ(hw["outcome"], "success");
    EXPECT_EQ(hw["serial"], "00042");
    EXPECT_EQ(failed["operation"], "flash-system");
    EXPECT_EQ(failed["outcome"], "failed");
    // The failed row keeps the serial that was to be written (9, shown as 00009), an error text,
    // and the package's file name without its folder.
    EXPECT_EQ(failed["serial"], "00009") << "the serial that was to be written";
    EXPECT_FALSE(failed["error"].toString().isEmpty());
    EXPECT_EQ(failed["packages"].toArray()[0].toObject()["file"], "missing.spg");

    // A whole new system under a new serial: the register names the detector as it now stands.
    ExpectQuiet(Run("a", std::string("flash-system ") + KESTA_TEST_DATA +
                             "/system.spg --serial 321 --date 3 4 2021 --hw 205 --factory"));
    // After the whole new system, the register lists the detector as 00321, with hardware version
    // 205 and system version 1.14.
    QJsonObject made = BySerial(Json("fleet"), "00321");
    EXPECT_EQ(made["hardwareVersion"].toInt(), 205) << QJsonDocument(made).toJson().toStdString();
    EXPECT_EQ(made["systemVersion"].toString(), "1.14");

    // Filtering by serial matches only the failed row for 9; a date range in 2000 matches nothing;
    // the CSV form opens with its header; an unreadable date is a usage error.
    EXPECT_EQ(Json("production-log --serial 9")["rows"].toArray().size(), 1);
    EXPECT_EQ(Json("production-log --from 2000-01-01 --to 2000-12-31")["rows"].toArray().size(), 0);
    TCommandRun csv = Run("a", "production-log --csv");
    EXPECT_EQ(csv.Exit, 0);
    EXPECT_EQ(csv.Output.rfind("time,workstation,user,serial,", 0), 0u) << csv.Output;
    EXPECT_EQ(Run("a", "production-log --from yesterday").Exit, 2);
}

// Every test in the suite runs once on SQLite and once on PostgreSQL, named by EngineName.
INSTANTIATE_TEST_SUITE_P(Engines, FleetVerbs, ::testing::Values(TTestEngine::Sqlite, TTestEngine::Postgres),
                         EngineName);
