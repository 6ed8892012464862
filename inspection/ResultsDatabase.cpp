#include "ResultsDatabase.h"

#include "Error.h"

#include <QAtomicInt>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

namespace {

QString NextConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("kesta-results-%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

QString TResultsDatabase::DefaultFile(const QString& basesDir) {
    return QDir(basesDir).filePath("Results.db");
}

TResultsDatabase::TResultsDatabase(TResultsOptions options)
    : Options(std::move(options)), ConnectionName(NextConnectionName()) {}

TResultsDatabase::~TResultsDatabase() {
    Tables.clear();
    {
        QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(ConnectionName);
}

QSqlDatabase TResultsDatabase::Connection() const {
    return QSqlDatabase::database(ConnectionName, false);
}

QString TResultsDatabase::BlobType() const {
    return Options.Driver == "QPSQL" ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
}

bool TResultsDatabase::Open() {
    Opened = false;
    OpenError.clear();
    QSqlDatabase db = QSqlDatabase::contains(ConnectionName)
                          ? QSqlDatabase::database(ConnectionName, false)
                          : QSqlDatabase::addDatabase(Options.Driver, ConnectionName);
    if (!db.isValid()) {
        OpenError = "no database driver " + Options.Driver;
        return false;
    }
    db.setDatabaseName(Options.DatabaseName);
    if (Options.Driver == "QSQLITE") {
        db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=" + QString::number(Options.BusyTimeoutMs));
    } else {
        db.setHostName(Options.Host);
        if (Options.Port > 0)
            db.setPort(Options.Port);
        db.setUserName(Options.User);
        db.setPassword(Options.Password);
    }
    if (!db.open()) {
        OpenError = db.lastError().text();
        return false;
    }
    // SQLite opens any file lazily: the first statement tells whether it is a database at all.
    QSqlQuery q(db);
    if (!q.exec("CREATE TABLE IF NOT EXISTS KestaSchema (TableName VARCHAR(64) NOT NULL, Version INTEGER NOT "
                "NULL)") ||
        !q.exec("SELECT COUNT(*) FROM KestaSchema") || !q.next()) {
        OpenError = q.lastError().text();
        q.finish();
        db.close();
        return false;
    }
    Opened = true;
    return true;
}

TResultsTable& TResultsDatabase::OpenTable(const QString& name) {
    auto& slot = Tables[name];
    if (!slot)
        slot = std::make_unique<TResultsTable>(Connection(), name, BlobType());
    if (Opened)
        slot->Open();
    else
        slot->Refuse(OpenError.isEmpty() ? QStringLiteral("the results database is not open") : OpenError);
    return *slot;
}

TResultsTable* TResultsDatabase::Table(const QString& name) {
    auto it = Tables.find(name);
    return it == Tables.end() ? nullptr : it->second.get();
}

TResultsTransaction::TResultsTransaction(QSqlDatabase db) : Db(std::move(db)) {
    if (!Db.transaction())
        throw TKestaError(TMessage("IDS_ResultsDbError", {Db.databaseName().toStdString()},
                                   "BEGIN: " + Db.lastError().text().toStdString()));
    Open = true;
}

TResultsTransaction::~TResultsTransaction() {
    if (Open)
        Db.rollback();
}

void TResultsTransaction::Commit() {
    if (!Db.commit())
        throw TKestaError(TMessage("IDS_ResultsDbError", {Db.databaseName().toStdString()},
                                   "COMMIT: " + Db.lastError().text().toStdString()));
    Open = false;
}
