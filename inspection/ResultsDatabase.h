#pragma once
// The results database: one connection through Qt SQL (SQLite by default, a server engine for
// results shared by several workstations) holding one table per archive of each detector
// program, and the schema version of each table.
//
// The SQL is kept to what both engines accept; what must differ lives in ResultsEngine. Values
// always travel as bound parameters; the only names put into SQL text are the tables' own, which
// come from the program definitions. A server's password is never ours to keep: libpq finds it in
// PGPASSWORD or the user's ~/.pgpass.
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
    // How long a server's lock another workstation holds (its synchronisation of the same table)
    // is waited for before the user is told the database is locked, rather than waiting for ever.
    int ServerLockTimeoutMs = 30000;
    // Only reads (kestactl results, cscan, report): nothing is made or changed, and SQLite is asked
    // for no write lock; a database or table not made yet reads as empty.
    bool Reader = false;

    bool IsServer() const { return Driver == "QPSQL"; }
    // The database as a person names it: the file, or user@host:port/name.
    QString Where() const;
    // "sqlite" or "postgres" (as the settings and kestactl name them) to a Qt SQL driver; false for
    // anything else.
    static bool DriverFromName(const QString& name, QString& driver);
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
    // Leaves the database closed with the reason, for settings that name no usable database.
    void Refuse(const QString& why) {
        Opened = false;
        OpenError = why;
        OpenMessage = TMessage();
    }
    const TResultsOptions& Settings() const { return Options; }
    // A server connection can be lost (server restarted, connection ended by an administrator),
    // and a database or table can be locked by another program when first opened; Qt SQL does not
    // try again by itself. Alive asks the engine; Reconnect opens the connection anew when it is
    // not open or gone, keeps the tables' objects, and opens again every table that could not be
    // opened. False when the database still cannot be opened.
    bool Alive();
    bool Reconnect();
    const QString& Error() const { return OpenError; }
    // The reason as a message of its own (a lock held by another program); an empty Id when the
    // reason is only the engine's text.
    const TMessage& ErrorMessage() const { return OpenMessage; }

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
    TMessage OpenMessage;
    std::map<QString, std::unique_ptr<TResultsTable>> Tables;
};

// Commits when told to; anything else, an error included, rolls back.
class TResultsTransaction {
public:
    explicit TResultsTransaction(QSqlDatabase db);
    // Also shuts out other writers of lockTable (an empty name: other schema changes) until it
    // ends, on every engine.
    TResultsTransaction(QSqlDatabase db, const QString& lockTable);
    ~TResultsTransaction();
    TResultsTransaction(const TResultsTransaction&) = delete;
    TResultsTransaction& operator=(const TResultsTransaction&) = delete;
    // Throws TKestaError when the engine refuses.
    void Commit();

private:
    QSqlDatabase Db;
    bool Open = false;
};
