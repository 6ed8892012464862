#include "ResultsDatabase.h"

#include "Error.h"
#include "ResultsEngine.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace {

bool HasSchemaTable(const QSqlDatabase& db) {
    return ListTables(db).contains("KestaSchema", Qt::CaseInsensitive);
}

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
    return BlobTypeOf(Options.IsServer() ? TResultsEngine::Postgres : TResultsEngine::Sqlite);
}

QString TResultsOptions::Where() const {
    if (!IsServer())
        return DatabaseName;
    QString where = User.isEmpty() ? QString() : User + "@";
    where += Host.isEmpty() ? QStringLiteral("localhost") : Host;
    if (Port > 0)
        where += ":" + QString::number(Port);
    return where + "/" + DatabaseName;
}

bool TResultsOptions::DriverFromName(const QString& name, QString& driver) {
    QString n = name.trimmed().toLower();
    if (n.isEmpty() || n == "sqlite")
        driver = "QSQLITE";
    else if (n == "postgres" || n == "postgresql")
        driver = "QPSQL";
    else
        return false;
    return true;
}

bool TResultsDatabase::Open() {
    Opened = false;
    OpenError.clear();
    OpenMessage = TMessage();
    QSqlDatabase db = QSqlDatabase::contains(ConnectionName)
                          ? QSqlDatabase::database(ConnectionName, false)
                          : QSqlDatabase::addDatabase(Options.Driver, ConnectionName);
    if (!db.isValid()) {
        OpenError = "no database driver " + Options.Driver;
        return false;
    }
    // The local file's folder is made here, when that file is the one used: not when another
    // folder or a server holds the results.
    if (Options.Driver == "QSQLITE" && Options.DatabaseName != ":memory:") {
        QString folder = QFileInfo(Options.DatabaseName).absolutePath();
        if (!QDir().mkpath(folder)) {
            OpenError = "cannot create the folder " + folder;
            return false;
        }
    }
    db.setDatabaseName(Options.DatabaseName);
    if (Options.Driver == "QSQLITE") {
        QString connect = "QSQLITE_BUSY_TIMEOUT=" + QString::number(Options.BusyTimeoutMs);
        if (Options.Reader) {
            // The engine itself then refuses any write. A file not made yet is not made by a
            // reader: an empty database in memory stands for it.
            connect += ";QSQLITE_OPEN_READONLY";
            if (!QFileInfo::exists(Options.DatabaseName))
                db.setDatabaseName(":memory:");
        }
        db.setConnectOptions(connect);
    } else {
        db.setHostName(Options.Host);
        if (Options.Port > 0)
            db.setPort(Options.Port);
        db.setUserName(Options.User);
        db.setPassword(Options.Password);
    }
    if (!db.open()) {
        QString text = db.lastError().text().trimmed();
        OpenError = Options.IsServer()
                        ? "cannot reach the results database server " + Options.Where() + ": " + text
                        : text;
        return false;
    }
    if (!Options.IsServer()) {
        // A filter by words reads every row, and the count and the rows shown are two such reads:
        // a page cache that holds a year of inspections (some 35 MB for 65,535 rows; the default
        // is 2 MB) serves the second from memory. It only grows as pages are read.
        QSqlQuery cache(db);
        cache.exec(QStringLiteral("PRAGMA cache_size = -65536"));
    } else {
        // Past it the server answers lock_not_available, which is told as a locked database. A
        // server that does not know the setting only waits as before.
        QSqlQuery limit(db);
        limit.exec(QStringLiteral("SET lock_timeout = %1").arg(std::max(Options.ServerLockTimeoutMs, 1)));
    }
    // SQLite opens any file lazily: the first statement tells whether it is a database at all.
    // Two workstations starting at once on an empty server would both create the schema table;
    // the schema lock lets one do it and the other find it done.
    QString failed;
    try {
        if (!HasSchemaTable(db) && !Options.Reader) {
            TResultsTransaction tx(db, QString());
            QSqlQuery q(db);
            if (!q.exec("CREATE TABLE IF NOT EXISTS KestaSchema (TableName VARCHAR(64) NOT NULL, Version "
                        "INTEGER NOT NULL)"))
                failed = q.lastError().text();
            else
                tx.Commit();
        }
    } catch (const TKestaError& e) {
        // A lock comes as a message of its own, without the engine's words.
        failed = e.Message.Detail.empty() ? "another program holds the results database " + Options.Where()
                                          : QString::fromStdString(e.Message.Detail);
        if (e.Message.Detail.empty())
            OpenMessage = e.Message;
    }
    QSqlQuery q(db);
    if (failed.isEmpty() && !Options.Reader && (!q.exec("SELECT COUNT(*) FROM KestaSchema") || !q.next())) {
        failed = q.lastError().text();
        if (IsLockError(q.lastError()))
            OpenMessage = TMessage("IDS_ResultsDbLocked", {Options.Where().toStdString()});
    }
    if (!failed.isEmpty()) {
        OpenError = failed;
        q.finish();
        db.close();
        return false;
    }
    Opened = true;
    return true;
}

bool TResultsDatabase::Alive() {
    if (!Opened)
        return false;
    QSqlQuery q(Connection());
    return q.exec("SELECT 1") && q.next();
}

bool TResultsDatabase::Reconnect() {
    if (Alive()) {
        for (auto& [name, table] : Tables)
            if (table->State() == TTableState::Unavailable)
                table->Open();
        return true;
    }
    {
        QSqlDatabase db = Connection();
        if (db.isValid())
            db.close();
    }
    if (!Open())
        return false;
    // Tables the server could not be asked about before are opened now.
    for (auto& [name, table] : Tables)
        if (table->State() == TTableState::Unavailable)
            table->Open();
    return true;
}

TResultsTable& TResultsDatabase::OpenTable(const QString& name) {
    auto& slot = Tables[name];
    if (!slot)
        slot = std::make_unique<TResultsTable>(Connection(), name, BlobType());
    slot->SetReader(Options.Reader);
    if (Opened)
        slot->Open();
    else
        slot->Refuse(OpenError.isEmpty() ? QStringLiteral("the results database is not open") : OpenError,
                     OpenMessage);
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

TResultsTransaction::TResultsTransaction(QSqlDatabase db, const QString& lockTable) : Db(std::move(db)) {
    BeginLockedTransaction(Db, lockTable);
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
