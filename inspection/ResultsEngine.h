#pragma once
// What differs between the two engines of the results database, kept in one place so that the
// tables and the synchronisation run the same code on both: the byte-column type, and how a
// writer shuts out other writers for the length of its transaction. Everything else (names,
// statements, the insert that skips keys already present) is written once for both.
//
// PostgreSQL folds unquoted names to lower case; every statement leaves the names unquoted, so
// "Impedance2" and "impedance2" are the same table on both engines.
#include "Message.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

class QSqlError;

enum class TResultsEngine { Sqlite, Postgres };

// The engine behind a connection (QSQLITE or QPSQL).
TResultsEngine EngineOf(const QSqlDatabase& db);
// The type of the Image column.
QString BlobTypeOf(TResultsEngine engine);

// A text column of digits as a number to sort by; NULL for any other text (empty, letters, too
// long), which a server would refuse to cast and SQLite would read as 0.
QString DigitsAsNumber(TResultsEngine engine, const QString& column);

// How many values one statement may bind: 65535 on a server (the count is 16 bits in its
// protocol); on SQLite as the library was built (999 before 3.32, 32766 from 3.32, unless its
// builder set another maximum). Statements that write many rows at once stay below it.
int BoundValueLimit(const QSqlDatabase& db);

// The columns of a table as the engine keeps them. Qt asks PostgreSQL for the name exactly as
// given, while the server stores unquoted names folded to lower case.
QSqlRecord TableColumns(const QSqlDatabase& db, const QString& table);

// Opens a transaction that no other writer of the same table (or, for an empty name, no other
// schema change) can enter until it ends; readers go on. SQLite: BEGIN IMMEDIATE, which holds the
// file's write lock; PostgreSQL: a table lock that conflicts with itself and with row changes, or
// a transaction-scoped advisory lock for schema changes. Throws TKestaError when refused.
void BeginLockedTransaction(QSqlDatabase& db, const QString& table);

// The database as a person names it: the SQLite file, or user@host:port/name of a server.
QString DatabasePlace(const QSqlDatabase& db);

// The engine's answer that another program holds a lock this connection waited for in vain
// (SQLite busy or locked; a server's lock timeout).
bool IsLockError(const QSqlError& e);

// Turns a refused statement into the error the user reads: a lock held elsewhere becomes one
// translated message naming the database and no driver text; anything else IDS_ResultsDbError with
// the engine's words as detail.
[[noreturn]] void ThrowResultsError(const QSqlDatabase& db, const QString& subject, const QString& what,
                                    const QSqlError& e);

// The tables of the database. Unlike QSqlDatabase::tables(), which answers a failure with an
// empty list, a listing the engine refused (a lock held elsewhere, a damaged file) throws.
QStringList ListTables(const QSqlDatabase& db);

// Whether rows can be written at all: an SQLite file (and the folder its journal goes in) the
// user may write, a server session that is not read-only. Empty when writable, else why not.
TMessage WhyNotWritable(const QSqlDatabase& db);
