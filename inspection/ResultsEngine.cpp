#include "ResultsEngine.h"

#include "Error.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Any number of our own will do; it only has to be the same in every workstation.
constexpr const char* SchemaLockKey = "4711020";

[[noreturn]] void Refused(const QSqlDatabase& db, const QString& what, const QSqlError& e) {
    QString text = e.text().trimmed();
    throw TKestaError(
        TMessage("IDS_ResultsDbError", {db.databaseName().toStdString()},
                 (what + ": " + (text.isEmpty() ? QStringLiteral("refused") : text)).toStdString()));
}

} // namespace

TResultsEngine EngineOf(const QSqlDatabase& db) {
    return db.driverName() == "QPSQL" ? TResultsEngine::Postgres : TResultsEngine::Sqlite;
}

QString BlobTypeOf(TResultsEngine engine) {
    return engine == TResultsEngine::Postgres ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
}

QSqlRecord TableColumns(const QSqlDatabase& db, const QString& table) {
    return db.record(EngineOf(db) == TResultsEngine::Postgres ? table.toLower() : table);
}

void BeginLockedTransaction(QSqlDatabase& db, const QString& table) {
    if (EngineOf(db) == TResultsEngine::Sqlite) {
        // A deferred transaction would take the write lock only at its first write, after its
        // reads: two writers could then each hold a read lock and wait for the other.
        QSqlQuery q(db);
        if (!q.exec("BEGIN IMMEDIATE"))
            Refused(db, "BEGIN IMMEDIATE", q.lastError());
        return;
    }
    if (!db.transaction())
        Refused(db, "BEGIN", db.lastError());
    QSqlQuery q(db);
    QString sql = table.isEmpty() ? QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(SchemaLockKey)
                                  : "LOCK TABLE " + table + " IN SHARE ROW EXCLUSIVE MODE";
    if (!q.exec(sql)) {
        QSqlError e = q.lastError();
        db.rollback();
        Refused(db, sql, e);
    }
}
