// The results database when something is wrong with it: a lock another program holds, a reader
// beside a writer, a damaged page in the middle of a table, a file the user may not write.
#include "ArchiveSync.h"
#include "Error.h"
#include "FlawRecord.h"
#include "RamFlash.h"
#include "ResultsFixture.h"
#include "SimFlawRecords.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace {

TResultRow Row(int64_t seq, const QString& name) {
    TResultRow r;
    r.Seq = seq;
    r.RecordKey = QString("00042_key_%1").arg(seq);
    r.ID = r.RecordKey;
    r.Number = QString::number(seq);
    r.Name = name;
    r.DateTime = "01.02.2010 03:04:05";
    r.Image = QByteArray(40, char(seq));
    r.Width = 8;
    r.Height = 5;
    r.Step = 2;
    r.DeviceNumber = "00042";
    r.Conclusion = "_";
    return r;
}

void Fill(TResultsTable& t, const std::vector<TResultRow>& rows) {
    TResultsTransaction tx(t.Connection());
    for (const TResultRow& r : rows)
        t.Append(r);
    tx.Commit();
}

QStringList Names(const std::vector<TResultRow>& rows) {
    QStringList names;
    for (const TResultRow& r : rows)
        names << r.Name;
    return names;
}

// Another program on the same file, holding what its BEGIN took until it goes.
class TOtherProgram {
public:
    TOtherProgram(const QString& file, const QString& begin) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "other-program");
        db.setDatabaseName(file);
        db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=0");
        Held = db.open() && QSqlQuery(db).exec(begin);
    }
    ~TOtherProgram() {
        {
            QSqlDatabase db = QSqlDatabase::database("other-program", false);
            QSqlQuery(db).exec("ROLLBACK");
            db.close();
        }
        QSqlDatabase::removeDatabase("other-program");
    }
    bool Held = false;
};

// The error a call ends with; an empty Id when it ends well.
TMessage Failure(const std::function<void()>& call) {
    try {
        call();
    } catch (const TKestaError& e) {
        return e.Message;
    }
    return {};
}

// Runs body with dir in folderMode as a user other than root (root may write any file) and
// reports its failures here.
void AsOrdinaryUser(const QString& dir, mode_t folderMode, const std::function<void()>& body) {
    const QByteArray path = QFile::encodeName(dir);
    chmod(path.constData(), folderMode);
    if (geteuid() != 0) {
        body();
        chmod(path.constData(), 0700);
        return;
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        body();
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    chmod(path.constData(), 0700);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the checks as an ordinary user failed";
}

class ResultsFaults : public ::testing::Test {
protected:
    void SetUp() override {
        auto db = f.Open();
        ASSERT_TRUE(db->IsOpen()) << db->Error().toStdString();
        Fill(db->OpenTable("Impedance2"), {Row(1, "Kept")});
    }
    std::unique_ptr<TResultsDatabase> Open(bool reader) {
        TResultsOptions o = f.Options(50);
        o.Reader = reader;
        auto db = std::make_unique<TResultsDatabase>(o);
        db->Open();
        return db;
    }
    TResultsFixture f;
};

} // namespace

TEST_F(ResultsFaults, ALockAnotherProgramHoldsIsOneMessageNamingTheFile) {
    const TMessage locked("IDS_ResultsDbLocked", {f.File.toStdString()});
    struct TCase {
        const char* Held;
        bool Reader;
        bool Opens; // and reads the rows
    } cases[] = {
        // Nobody may read while it is held: writer and reader alike are told who has the file.
        {"BEGIN EXCLUSIVE", false, false},
        {"BEGIN EXCLUSIVE", true, false},
        // Another writer at work: a reader reads on, a writer is told once it tries to write.
        {"BEGIN IMMEDIATE", true, true},
        {"BEGIN IMMEDIATE", false, true},
    };
    QByteArray before = f.FileHash();
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Held) + (c.Reader ? " / reader" : " / writer"));
        TOtherProgram other(f.File, c.Held);
        ASSERT_TRUE(other.Held);
        auto db = Open(c.Reader);
        TResultsTable& t = db->OpenTable("Impedance2");
        if (!c.Opens) {
            EXPECT_FALSE(db->IsOpen());
            EXPECT_EQ(db->ErrorMessage().Id, locked.Id);
            EXPECT_EQ(db->ErrorMessage().Args, locked.Args);
            EXPECT_TRUE(db->ErrorMessage().Detail.empty()) << "no driver text beside the message";
            EXPECT_EQ(t.State(), TTableState::Unavailable);
            EXPECT_EQ(t.ProblemMessage().Id, locked.Id);
            continue;
        }
        ASSERT_TRUE(db->IsOpen()) << db->Error().toStdString();
        EXPECT_EQ(Names(t.Rows(true)), QStringList({"Kept"}));
        if (c.Reader) {
            EXPECT_FALSE(t.Writable());
            continue;
        }
        ASSERT_EQ(t.State(), TTableState::Ready);
        TMessage refused = Failure([&] { t.SetConclusion("1", "Трещина"); });
        EXPECT_EQ(refused.Id, locked.Id);
        EXPECT_EQ(refused.Args, locked.Args);
        EXPECT_TRUE(refused.Detail.empty()) << refused.Detail;
    }
    EXPECT_EQ(f.FileHash(), before) << "nothing written while it was held";
}

TEST(ResultsReaders, AReaderMakesNothingAndNeverWaitsForTheWriter) {
    TResultsFixture f;
    {
        SCOPED_TRACE("no database yet");
        TResultsOptions o = f.Options(50);
        o.Reader = true;
        TResultsDatabase db(o);
        ASSERT_TRUE(db.Open()) << db.Error().toStdString();
        TResultsTable& t = db.OpenTable("Impedance2");
        EXPECT_NE(t.State(), TTableState::Unavailable) << t.Problem().toStdString();
        EXPECT_TRUE(t.Rows(true).empty());
        EXPECT_FALSE(QFile::exists(f.File)) << "a reader makes no file";
    }
    {
        SCOPED_TRACE("a database without our tables while a writer holds its lock");
        f.Exec({"CREATE TABLE Other (A INTEGER)"});
        TOtherProgram writer(f.File, "BEGIN IMMEDIATE");
        ASSERT_TRUE(writer.Held);
        TResultsOptions o = f.Options(50);
        o.Reader = true;
        TResultsDatabase db(o);
        ASSERT_TRUE(db.Open()) << db.Error().toStdString();
        TResultsTable& t = db.OpenTable("Impedance2");
        EXPECT_NE(t.State(), TTableState::Unavailable) << t.Problem().toStdString();
        EXPECT_TRUE(t.Rows(false).empty());
        EXPECT_EQ(t.RowCount(), 0);
    }
    TResultsOptions o = f.Options();
    TResultsDatabase db(o);
    ASSERT_TRUE(db.Open());
    QSqlQuery q(db.Connection());
    ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM sqlite_master WHERE name = 'Impedance2'") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 0) << "the reader made no table";
}

// Another workstation that starts writing while this one synchronises would number its rows
// from keys this one is about to change: the synchronisation holds the writer's lock from before
// it reads the keys until it commits.
TEST(ResultsWriteLock, ASynchronisationShutsOutOtherWritersFromBeforeItReadsTheKeys) {
    TResultsFixture f;
    auto db = f.Open();
    TResultsTable& t = db->OpenTable("Impedance2");
    ASSERT_EQ(t.State(), TTableState::Ready);
    Fill(t, {Row(1, "Kept")});

    TRAMFlash image;
    TSimBytes chain = SimInspectionChain(SimGeneratedInspections(32, 3));
    image.Image.assign(chain.begin(), chain.end());
    image.Image.insert(image.Image.end(), 4, 0xFF);
    TArchive store(0, int32_t(image.Image.size()), image);
    store.Load();

    // Asked from inside the synchronisation, at its first record.
    static QString file;
    static int asked;
    static bool otherWriterGotIn;
    file = f.File;
    asked = 0;
    otherWriterGotIn = false;
    TSyncTable done = SyncArchiveTable(
        t, store,
        [](TArchive& s, uint32_t index, std::vector<std::string>& texts) {
            if (asked++ == 0) {
                TOtherProgram other(file, "BEGIN IMMEDIATE");
                otherWriterGotIn = other.Held;
            }
            DecodeFlawRecord(s, index, texts);
        },
        42);
    EXPECT_GT(asked, 0);
    EXPECT_FALSE(otherWriterGotIn);
    EXPECT_EQ(done.Added, 3);
    EXPECT_EQ(t.RowCount(), 4);
    TOtherProgram after(f.File, "BEGIN IMMEDIATE");
    EXPECT_TRUE(after.Held) << "and lets go when it has committed";
}

// A page in the middle of the table overwritten: every read over the rows fails as a whole
// instead of ending early with the rows before the damage.
// A table of rows whose data page holding the row named DAMAGE-HERE is overwritten with junk,
// as a disk fault or a half-copied file leaves it.
void FillAndDamage(TResultsFixture& f, int rows, int damaged) {
    {
        auto db = f.Open();
        std::vector<TResultRow> all;
        for (int i = 1; i <= rows; ++i)
            all.push_back(Row(i, i == damaged ? QString("DAMAGE-HERE") : QString("Row %1").arg(i)));
        Fill(db->OpenTable("Impedance2"), all);
    }
    QFile file(f.File);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const int pageSize = (uchar(bytes[16]) << 8) | uchar(bytes[17]);
    qsizetype at = bytes.indexOf("DAMAGE-HERE");
    ASSERT_GT(at, 0);
    ASSERT_EQ(bytes.indexOf("DAMAGE-HERE", at + 1), -1);
    file.seek(at / pageSize * pageSize);
    file.write(QByteArray(pageSize, char(0x5A)));
}

TEST(ResultsDamage, AReadThatMeetsADamagedPageFailsInsteadOfEndingEarly) {
    TResultsFixture f;
    const int rows = 600, damaged = 300;
    FillAndDamage(f, rows, damaged);
    if (HasFatalFailure())
        return;
    auto db = f.Open();
    ASSERT_TRUE(db->IsOpen()) << db->Error().toStdString();
    TResultsTable& t = db->OpenTable("Impedance2");
    ASSERT_NE(t.State(), TTableState::Unavailable) << t.Problem().toStdString();
    struct TCase {
        const char* Read;
        std::function<void()> Call;
    } cases[] = {
        {"rows for the grid", [&] { t.Rows(false); }},
        {"rows with their C-scans", [&] { t.Rows(true); }},
        {"keys for a synchronisation", [&] { t.ReadKeys(); }},
        {"numbering", [&] { t.Renumber(); }},
        {"the damaged row's C-scan", [&] { t.Image(damaged); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Read);
        TMessage failed = Failure(c.Call);
        EXPECT_EQ(failed.Id, "IDS_ResultsDbError");
        EXPECT_FALSE(failed.Detail.empty());
    }
}

// The rows a filter finds are read the same way: a damaged page halfway through is an error, never
// a shorter list or a smaller count that looks like the answer.
TEST(ResultsDamage, AFilteredReadThatMeetsADamagedPageFailsInsteadOfAShortList) {
    TResultsFixture f;
    FillAndDamage(f, 600, 300);
    if (HasFatalFailure())
        return;
    auto db = f.Open();
    ASSERT_TRUE(db->IsOpen()) << db->Error().toStdString();
    TResultsTable& t = db->OpenTable("Impedance2");
    ASSERT_NE(t.State(), TTableState::Unavailable) << t.Problem().toStdString();
    TResultsFilter words, range, device, open;
    words.Search = "row";
    range.From = QDate(2010, 1, 1);
    range.To = QDate(2010, 12, 31);
    device.Device = 42;
    open.NoConclusion = true;
    const TResultsSort byDate{"DateTime", true}, byName{"Name", false};
    struct TCase {
        const char* Read;
        std::function<void()> Call;
    } cases[] = {
        {"search", [&] { t.FindRows(words, {}); }},
        {"date range, by date", [&] { t.FindRows(range, byDate); }},
        {"device, by name, with C-scans", [&] { t.FindRows(device, byName, true); }},
        {"without conclusion, visited", [&] { t.VisitRows(open, {}, false, [](const TResultRow&) {}); }},
        {"all, by date", [&] { t.FindRows({}, byDate); }},
        {"count of a search", [&] { t.CountRows(words); }},
        {"count without conclusion", [&] { t.CountRows(open); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Read);
        TMessage failed = Failure(c.Call);
        EXPECT_EQ(failed.Id, "IDS_ResultsDbError");
        EXPECT_FALSE(failed.Detail.empty());
    }
}

TEST(ResultsReadOnly, ADatabaseTheUserCannotWriteOpensReadOnlyWithTheReason) {
    struct TCase {
        const char* What;
        mode_t FileMode;
        mode_t FolderMode;
    } cases[] = {
        {"file 0444", 0444, 0777},
        // The journal goes beside the file.
        {"folder 0555", 0666, 0555},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TResultsFixture f;
        {
            auto db = f.Open();
            Fill(db->OpenTable("Impedance2"), {Row(1, "Kept")});
        }
        chmod(QFile::encodeName(f.File).constData(), c.FileMode);
        AsOrdinaryUser(f.Dir.path(), c.FolderMode, [&] {
            auto db = f.Open();
            ASSERT_TRUE(db->IsOpen()) << db->Error().toStdString();
            TResultsTable& t = db->OpenTable("Impedance2");
            EXPECT_EQ(t.State(), TTableState::ReadOnly) << t.Problem().toStdString();
            EXPECT_EQ(t.ProblemMessage().Id, "IDS_ResultsDbReadOnly");
            EXPECT_EQ(Names(t.Rows(true)), QStringList({"Kept"}));
            // A table not made yet is not made: it reads as empty.
            TResultsTable& eddy = db->OpenTable("EddyCurrent2");
            EXPECT_EQ(eddy.State(), TTableState::ReadOnly) << eddy.Problem().toStdString();
            EXPECT_TRUE(eddy.Rows(false).empty());
        });
    }
}
