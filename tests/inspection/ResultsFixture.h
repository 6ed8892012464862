#pragma once
// A results database of its own for one test, on either engine: an SQLite file in a temporary
// folder, or a fresh database on the PostgreSQL server that KESTA_TEST_PG names
// ("host=... port=... user=... dbname=..."), dropped again at the end. Without that variable the
// PostgreSQL runs are skipped with a message. Also a way to look at the database with a
// connection of its own, as another program would.
#include "ResultsDatabase.h"
#include "ResultsEngine.h"
#include "TestPgServer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <unistd.h>

enum class TTestEngine { Sqlite, Postgres };

inline std::string EngineName(const ::testing::TestParamInfo<TTestEngine>& info) {
    return info.param == TTestEngine::Sqlite ? "SQLite" : "PostgreSQL";
}

class TResultsFixture {
public:
    QTemporaryDir Dir;
    QString File = TResultsDatabase::DefaultFile(Dir.path());
    TTestEngine Engine;

    explicit TResultsFixture(TTestEngine engine = TTestEngine::Sqlite) : Engine(engine) {
        if (Engine == TTestEngine::Postgres && TestPgServer(Server)) {
            static std::atomic<int> counter{0};
            Server.DatabaseName = QStringLiteral("kesta_test_%1_%2").arg(getpid()).arg(counter++);
            // A database left by a crashed run of a process with the same number goes first.
            Admin({"SET client_min_messages = warning", "DROP DATABASE IF EXISTS " + Server.DatabaseName,
                   "CREATE DATABASE " + Server.DatabaseName});
        }
    }
    ~TResultsFixture() {
        if (!Server.DatabaseName.isEmpty() && getpid() == Owner)
            Admin({"DROP DATABASE IF EXISTS " + Server.DatabaseName + " WITH (FORCE)"});
    }
    TResultsFixture(const TResultsFixture&) = delete;
    TResultsFixture& operator=(const TResultsFixture&) = delete;

    // False for PostgreSQL without a server to test on.
    bool Available() const { return Engine == TTestEngine::Sqlite || !Server.DatabaseName.isEmpty(); }
    static const char* SkipReason() {
        return "no PostgreSQL server to test on: set KESTA_TEST_PG=\"host=... port=... user=... dbname=...\" "
               "(tools/pg-test-server.sh starts one)";
    }

    TResultsOptions Options(int busyMs = 3000) const {
        if (Engine == TTestEngine::Postgres) {
            TResultsOptions o = Server;
            o.ServerLockTimeoutMs = busyMs;
            return o;
        }
        TResultsOptions o;
        o.DatabaseName = File;
        o.BusyTimeoutMs = busyMs;
        return o;
    }

    std::unique_ptr<TResultsDatabase> Open(int busyMs = 3000) {
        auto db = std::make_unique<TResultsDatabase>(Options(busyMs));
        db->Open();
        return db;
    }

    // A digest of everything stored: for SQLite the file's bytes; for the server every table's
    // columns and rows with the row versions the server keeps, so a rewrite of an equal row shows.
    QByteArray FileHash() {
        if (Engine == TTestEngine::Sqlite) {
            QFile f(File);
            if (!f.open(QIODevice::ReadOnly))
                return {};
            return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
        }
        QCryptographicHash hash(QCryptographicHash::Sha256);
        WithConnection([&](QSqlDatabase& db) {
            QStringList tables = db.tables();
            tables.sort();
            for (const QString& t : tables) {
                hash.addData(t.toUtf8());
                QSqlQuery q(db);
                if (!q.exec("SELECT xmin::text, ctid::text, * FROM " + t + " ORDER BY ctid"))
                    ADD_FAILURE() << q.lastError().text().toStdString();
                while (q.next())
                    for (int i = 0; i < q.record().count(); ++i)
                        hash.addData(q.record().fieldName(i).toUtf8() + "=" + q.value(i).toByteArray() + ";");
            }
        });
        return hash.result();
    }

    // Runs statements on a connection of its own, as another program would.
    void Exec(const QStringList& statements) {
        WithConnection([&](QSqlDatabase& db) {
            for (const QString& sql : statements) {
                QSqlQuery q(db);
                if (!q.exec(sql))
                    ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
            }
        });
    }

    // The byte-column type and a byte literal ("0102") in this engine's words.
    QString Blob() const { return Engine == TTestEngine::Sqlite ? "BLOB" : "BYTEA"; }
    QString Bytes(const QString& hex) const {
        return Engine == TTestEngine::Sqlite ? "x'" + hex + "'" : "'\\x" + hex + "'::bytea";
    }

    // Column names as the engine keeps them (PostgreSQL in lower case).
    static QStringList ColumnNames(TResultsDatabase& db, const QString& table) {
        QSqlRecord r = TableColumns(db.Connection(), table);
        QStringList names;
        for (int i = 0; i < r.count(); ++i)
            names << r.fieldName(i);
        return names;
    }
    static QStringList Lower(const QStringList& names) {
        QStringList out;
        for (const QString& n : names)
            out << n.toLower();
        return out;
    }

private:
    TResultsOptions Server;
    pid_t Owner = getpid();

    template <class F> void WithConnection(F body) {
        TResultsOptions o = Options();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(o.Driver, "fixture");
            db.setDatabaseName(o.DatabaseName);
            db.setHostName(o.Host);
            if (o.Port > 0)
                db.setPort(o.Port);
            db.setUserName(o.User);
            if (!db.open())
                ADD_FAILURE() << db.lastError().text().toStdString();
            else
                body(db);
            db.close();
        }
        QSqlDatabase::removeDatabase("fixture");
    }

    void Admin(const QStringList& statements) {
        TResultsOptions o;
        TestPgServer(o);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "fixture-admin");
            db.setDatabaseName(o.DatabaseName);
            db.setHostName(o.Host);
            if (o.Port > 0)
                db.setPort(o.Port);
            db.setUserName(o.User);
            if (!db.open()) {
                ADD_FAILURE() << "the test server cannot be reached: " << db.lastError().text().toStdString();
                Server.DatabaseName.clear();
            } else {
                for (const QString& sql : statements) {
                    QSqlQuery q(db);
                    if (!q.exec(sql))
                        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase("fixture-admin");
    }
};
