#pragma once
// What the results benchmarks share: a full impedance archive of 65,535 generated inspection
// records in PC memory, and a results database of their own on SQLite or on the PostgreSQL server
// KESTA_TEST_PG names ("host=... port=... user=... dbname=...", a fresh database made for each
// run); without it the PostgreSQL runs stop with a message.
#include "ArchiveSync.h"
#include "DelayRelay.h"
#include "FlawRecord.h"
#include "RamFlash.h"
#include "SimFlawRecords.h"
#include "TestPgServer.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace ResultsBench {

constexpr int RecordCount = 65535;

// Qt SQL loads its driver as a plugin, which needs an application object.
inline void NeedApplication() {
    static int argc = 1;
    static char name[] = "kesta-bench";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QCoreApplication> app =
        QCoreApplication::instance() ? nullptr : std::make_unique<QCoreApplication>(argc, argv);
}

// An impedance archive of RecordCount generated inspection records, built once.
inline const TRAMFlash& Image() {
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

// Runs statements on the server's own database (to make and drop the bench's); false on failure.
inline bool Admin(const QStringList& statements) {
    TResultsOptions o;
    TestPgServer(o);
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
    std::unique_ptr<TDelayRelay> Relay;
    std::unique_ptr<TResultsDatabase> Db;
    TResultsTable* Table = nullptr;

    // relayMs > 0: the server is reached through a relay that holds everything that many
    // milliseconds each way, as a server across a network would be (the server must listen on a
    // unix socket, as tools/pg-test-server.sh starts it).
    explicit TBench(TEngine engine, int relayMs = 0) {
        TResultsOptions o;
        if (engine == Postgres) {
            if (!TestPgServer(o))
                return;
            if (relayMs > 0) {
                QString socket = o.Host + "/.s.PGSQL." + QString::number(o.Port > 0 ? o.Port : 5432);
                Relay =
                    std::make_unique<TDelayRelay>(socket.toStdString(), std::chrono::milliseconds(relayMs));
            }
            static std::atomic<int> counter{0};
            ServerDb = QStringLiteral("kesta_bench_%1_%2").arg(getpid()).arg(counter++);
            if (!Admin({"SET client_min_messages = warning", "DROP DATABASE IF EXISTS " + ServerDb,
                        "CREATE DATABASE " + ServerDb})) {
                ServerDb.clear();
                return;
            }
            o.DatabaseName = ServerDb;
            if (Relay) {
                o.Host = QStringLiteral("127.0.0.1");
                o.Port = Relay->Port();
            }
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

} // namespace ResultsBench
