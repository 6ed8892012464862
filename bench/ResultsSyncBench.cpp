// Synchronising a full archive of 65,535 inspection records into the results database, from the
// image in PC memory (bus time left out): the first time, when every record becomes a row, and
// again, when nothing is new. Peak heap is what the step held at most. Each on SQLite and on the
// PostgreSQL server KESTA_TEST_PG names ("host=... port=... user=... dbname=...", a fresh database
// made for each run); without it the PostgreSQL runs stop with a message.
#include "ArchiveSync.h"
#include "FlawRecord.h"
#include "HeapPeak.h"
#include "RamFlash.h"
#include "SimFlawRecords.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

constexpr int RecordCount = 65535;

// Qt SQL loads its driver as a plugin, which needs an application object.
void NeedApplication() {
    static int argc = 1;
    static char name[] = "kesta-bench";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QCoreApplication> app =
        QCoreApplication::instance() ? nullptr : std::make_unique<QCoreApplication>(argc, argv);
}

const TRAMFlash& Image() {
    static TRAMFlash image = [] {
        TRAMFlash i;
        TSimBytes chain = SimInspectionChain(SimGeneratedInspections(32, RecordCount, 8, 6));
        i.Image.assign(chain.begin(), chain.end());
        for (int k = 0; k < 4; ++k)
            i.Image.push_back(0xFF);
        i.Size = int32_t(i.Image.size());
        return i;
    }();
    return image;
}

enum TEngine { Sqlite, Postgres };

// The server of KESTA_TEST_PG; false without one.
bool Server(TResultsOptions& o) {
    const char* env = std::getenv("KESTA_TEST_PG");
    if (!env || !*env)
        return false;
    o.Driver = "QPSQL";
    for (const QString& part : QString::fromLocal8Bit(env).split(' ', Qt::SkipEmptyParts)) {
        QString key = part.section('=', 0, 0), value = part.section('=', 1);
        if (key == "host")
            o.Host = value;
        else if (key == "port")
            o.Port = value.toInt();
        else if (key == "user")
            o.User = value;
        else if (key == "dbname")
            o.DatabaseName = value;
    }
    return true;
}

// Runs statements on the server's own database (to make and drop the bench's); false on failure.
bool Admin(const QStringList& statements) {
    TResultsOptions o;
    Server(o);
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "bench-admin");
        db.setDatabaseName(o.DatabaseName);
        db.setHostName(o.Host);
        if (o.Port > 0)
            db.setPort(o.Port);
        db.setUserName(o.User);
        ok = db.open();
        for (const QString& sql : statements)
            ok = ok && QSqlQuery(db).exec(sql);
        db.close();
    }
    QSqlDatabase::removeDatabase("bench-admin");
    return ok;
}

struct TBench {
    QTemporaryDir Dir;
    QString ServerDb;
    std::unique_ptr<TResultsDatabase> Db;
    TResultsTable* Table = nullptr;

    explicit TBench(TEngine engine) {
        TResultsOptions o;
        if (engine == Postgres) {
            if (!Server(o))
                return;
            static std::atomic<int> counter{0};
            ServerDb = QStringLiteral("kesta_bench_%1_%2").arg(getpid()).arg(counter++);
            if (!Admin({"SET client_min_messages = warning", "DROP DATABASE IF EXISTS " + ServerDb,
                        "CREATE DATABASE " + ServerDb})) {
                ServerDb.clear();
                return;
            }
            o.DatabaseName = ServerDb;
        } else {
            o.DatabaseName = TResultsDatabase::DefaultFile(Dir.path());
        }
        Db = std::make_unique<TResultsDatabase>(o);
        if (!Db->Open())
            return;
        Table = &Db->OpenTable("Impedance2");
    }
    ~TBench() {
        Db.reset();
        if (!ServerDb.isEmpty())
            Admin({"DROP DATABASE IF EXISTS " + ServerDb + " WITH (FORCE)"});
    }
    bool Ready(benchmark::State& state) const {
        if (Table && Table->Writable())
            return true;
        state.SkipWithError(
            Db ? "the results database could not be opened"
               : "no PostgreSQL server: set KESTA_TEST_PG=\"host=... port=... user=... dbname=...\" "
                 "(tools/pg-test-server.sh starts one)");
        return false;
    }
};

void Report(benchmark::State& state, size_t peak) {
    state.counters["rows"] = double(RecordCount);
    state.counters["rows_per_s"] =
        benchmark::Counter(double(RecordCount), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_heap_MiB"] = double(peak) / 1048576.0;
}

void BM_ResultsFirstSync65535(benchmark::State& state) {
    NeedApplication();
    const TEngine engine = TEngine(state.range(0));
    {
        TBench probe(engine);
        if (!probe.Ready(state))
            return;
    }
    TRAMFlash image = Image();
    size_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<TBench>(engine);
        state.ResumeTiming();
        HeapPeak::Reset();
        size_t base = HeapPeak::Current();
        TArchive store(0, image.Size, image);
        store.Load();
        TSyncTable done = SyncArchiveTable(*bench->Table, store, DecodeFlawRecord, 42);
        peak = std::max(peak, HeapPeak::Peak() - base);
        if (done.Added != RecordCount)
            state.SkipWithError("rows missing");
        state.PauseTiming();
        bench.reset();
        state.ResumeTiming();
    }
    Report(state, peak);
}

void BM_ResultsSecondSync65535(benchmark::State& state) {
    NeedApplication();
    TBench bench(TEngine(state.range(0)));
    if (!bench.Ready(state))
        return;
    TRAMFlash image = Image();
    {
        TArchive store(0, image.Size, image);
        store.Load();
        SyncArchiveTable(*bench.Table, store, DecodeFlawRecord, 42);
    }
    size_t peak = 0;
    for (auto _ : state) {
        HeapPeak::Reset();
        size_t base = HeapPeak::Current();
        TArchive store(0, image.Size, image);
        store.Load();
        TSyncTable done = SyncArchiveTable(*bench.Table, store, DecodeFlawRecord, 42);
        peak = std::max(peak, HeapPeak::Peak() - base);
        if (done.Added != 0 || done.Rows != RecordCount)
            state.SkipWithError("the second synchronisation changed the table");
    }
    Report(state, peak);
}

} // namespace

// Argument 0: SQLite; 1: PostgreSQL.
BENCHMARK(BM_ResultsFirstSync65535)
    ->ArgName("postgres")
    ->Arg(Sqlite)
    ->Arg(Postgres)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_ResultsSecondSync65535)
    ->ArgName("postgres")
    ->Arg(Sqlite)
    ->Arg(Postgres)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
