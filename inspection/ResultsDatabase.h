#pragma once
// The results database: one connection through Qt SQL (SQLite by default, a server engine for
// results shared by several workstations) holding one table per archive of each detector
// program, and the schema version of each table.
//
// The SQL is kept to what both engines accept; the one engine-specific word is the byte-column
// type (BLOB or BYTEA). Values always travel as bound parameters; the only names put into SQL
// text are the tables' own, which come from the program definitions.
#include "ResultsTable.h"

#include <QSqlDatabase>
#include <QString>

#include <map>
#include <memory>

struct TResultsOptions {
    QString Driver = "QSQLITE";
    // The database file for SQLite; the database name for a server.
    QString DatabaseName;
    QString Host;
    int Port = -1;
    QString User;
    QString Password;
    // How long SQLite waits for a lock another program holds before giving up.
    int BusyTimeoutMs = 3000;
};

class TResultsDatabase {
public:
    // The SQLite file the window and kestactl keep in the Bases folder.
    static QString DefaultFile(const QString& basesDir);

    explicit TResultsDatabase(TResultsOptions options);
    ~TResultsDatabase();
    TResultsDatabase(const TResultsDatabase&) = delete;
    TResultsDatabase& operator=(const TResultsDatabase&) = delete;

    // Connects and makes sure the schema table is there. A database that cannot be opened or read
    // (damaged, locked, not a database) is left as it is: false, with the reason in Error.
    bool Open();
    bool IsOpen() const { return Opened; }
    const QString& Error() const { return OpenError; }

    // Opens the table, creating it when missing or bringing an older one up to the current
    // columns. A table that exists but cannot be opened is never replaced; its state says so.
    TResultsTable& OpenTable(const QString& name);
    // Null when the table was not opened.
    TResultsTable* Table(const QString& name);

    QSqlDatabase Connection() const;
    QString BlobType() const;

private:
    TResultsOptions Options;
    QString ConnectionName;
    bool Opened = false;
    QString OpenError;
    std::map<QString, std::unique_ptr<TResultsTable>> Tables;
};

// Commits when told to; anything else, an error included, rolls back.
class TResultsTransaction {
public:
    explicit TResultsTransaction(QSqlDatabase db);
    ~TResultsTransaction();
    TResultsTransaction(const TResultsTransaction&) = delete;
    TResultsTransaction& operator=(const TResultsTransaction&) = delete;
    // Throws TKestaError when the engine refuses.
    void Commit();

private:
    QSqlDatabase Db;
    bool Open = false;
};
