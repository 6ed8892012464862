#include "ResultsEngine.h"

#include "Error.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Any number of our own will do; it only has to be the same in every workstation.
constexpr const char* SchemaLockKey = "4711020";

[[noreturn]] void Refused(const QSqlDatabase& db, const QString& what, const QSqlError& e) {
    ThrowResultsError(db, db.databaseName(), what, e);
}

} // namespace

TResultsEngine EngineOf(const QSqlDatabase& db) {
    return db.driverName() == "QPSQL" ? TResultsEngine::Postgres : TResultsEngine::Sqlite;
}

QString BlobTypeOf(TResultsEngine engine) {
    return engine == TResultsEngine::Postgres ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
}

QString DigitsAsNumber(TResultsEngine engine, const QString& column) {
    if (engine == TResultsEngine::Postgres)
        return "(CASE WHEN " + column + " ~ '^[0-9]{1,18}$' THEN CAST(" + column + " AS BIGINT) END)";
    return "(CASE WHEN " + column + " <> '' AND " + column + " NOT GLOB '*[^0-9]*' AND LENGTH(" + column +
           ") <= 18 THEN CAST(" + column + " AS INTEGER) END)";
}

int BoundValueLimit(const QSqlDatabase& db) {
    if (EngineOf(db) == TResultsEngine::Postgres)
        return 65535;
    // The smallest limit any SQLite has ever had: what we assume when the library will not say.
    constexpr int Oldest = 999;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (q.exec("PRAGMA compile_options")) {
        const QString key = QStringLiteral("MAX_VARIABLE_NUMBER=");
        while (q.next()) {
            QString option = q.value(0).toString();
            if (option.startsWith(key)) {
                bool ok = false;
                int limit = option.mid(key.size()).toInt(&ok);
                return ok && limit > 0 ? limit : Oldest;
            }
        }
    }
    if (!q.exec("SELECT sqlite_version()") || !q.next())
        return Oldest;
    QStringList parts = q.value(0).toString().split('.');
    int major = parts.value(0).toInt(), minor = parts.value(1).toInt();
    return major > 3 || (major == 3 && minor >= 32) ? 32766 : Oldest;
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

QString DatabasePlace(const QSqlDatabase& db) {
    if (EngineOf(db) == TResultsEngine::Sqlite)
        return db.databaseName();
    QString where = db.userName().isEmpty() ? QString() : db.userName() + "@";
    where += db.hostName().isEmpty() ? QStringLiteral("localhost") : db.hostName();
    if (db.port() > 0)
        where += ":" + QString::number(db.port());
    return where + "/" + db.databaseName();
}

bool IsLockError(const QSqlError& e) {
    if (e.type() == QSqlError::NoError)
        return false;
    const QString code = e.nativeErrorCode();
    // SQLite: SQLITE_BUSY (5) and SQLITE_LOCKED (6), or their extended forms; PostgreSQL:
    // lock_not_available.
    bool number = false;
    int n = code.toInt(&number);
    if (number)
        return (n & 0xFF) == 5 || (n & 0xFF) == 6;
    return code == "55P03";
}

void ThrowResultsError(const QSqlDatabase& db, const QString& subject, const QString& what,
                       const QSqlError& e) {
    if (IsLockError(e))
        throw TKestaError(TMessage("IDS_ResultsDbLocked", {DatabasePlace(db).toStdString()}));
    QString text = e.text().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("refused");
    throw TKestaError(TMessage("IDS_ResultsDbError", {subject.toStdString()},
                               (what.isEmpty() ? text : what + ": " + text).toStdString()));
}

QStringList ListTables(const QSqlDatabase& db) {
    const QString sql =
        EngineOf(db) == TResultsEngine::Sqlite
            ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")
            : QStringLiteral("SELECT tablename FROM pg_catalog.pg_tables WHERE schemaname = ANY "
                             "(current_schemas(false))");
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        ThrowResultsError(db, DatabasePlace(db), "list of tables", q.lastError());
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    if (q.lastError().isValid())
        ThrowResultsError(db, DatabasePlace(db), "list of tables", q.lastError());
    return names;
}

TMessage WhyNotWritable(const QSqlDatabase& db) {
    const TMessage readOnly("IDS_ResultsDbReadOnly", {DatabasePlace(db).toStdString()});
    if (EngineOf(db) == TResultsEngine::Sqlite) {
        // access() speaks for the file's mode, a read-only mount and the user alike; the rollback
        // journal is made beside the file, so its folder must take files too.
        QFileInfo file(db.databaseName());
        if (file.exists() && (!file.isWritable() || !QFileInfo(file.absolutePath()).isWritable()))
            return readOnly;
        return {};
    }
    // A standby server or a session made read-only by its administrator. Only a probe: when the
    // server will not say, the first write tells.
    QSqlQuery q(db);
    if (q.exec("SELECT current_setting('transaction_read_only')") && q.next() &&
        q.value(0).toString() == "on")
        return readOnly;
    return {};
}
