/*
 * Keeps the detector register, its history and the production log in tables of a shared SQL
 * database, creating them on first write. Writers call Prepare before their statement, which sets
 * Ready once every table and its KestaSchema row are known to exist. Readers call Present instead
 * and return empty results rather than create anything. Statements go through Prepared and Exec,
 * and row loops end with Finished, so prepare, exec and read errors reach ThrowResultsError with a
 * short label. Record upserts one Detectors row and may add its history row in the same
 * transaction, while program and package lists travel as compact JSON text.
 */
#include "FleetRegister.h"

#include "ResultsDatabase.h"
#include "ResultsEngine.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace {

// Passed to every ThrowResultsError call as the place the error came from.
const QString Place = QStringLiteral("fleet register");

// A null that still carries the integer type, for binding SQL NULL to an INTEGER column.
QVariant NullInt() {
    return QVariant(QMetaType(QMetaType::Int));
}

QVariant NullText() {
    return QVariant(QMetaType(QMetaType::QString));
}

// An empty optional binds as NULL, so a detector without a system program stores a NULL
// SystemVersion; OptAt turns that NULL back into an empty optional when reading.
QVariant Opt(const std::optional<int>& v) {
    return v ? QVariant(*v) : NullInt();
}

// Empty text binds as NULL; read back, NULL becomes an empty string again through toString.
QVariant TextOrNull(const QString& s) {
    return s.isEmpty() ? NullText() : QVariant(s);
}

std::optional<int> OptAt(const QSqlQuery& q, int i) {
    return q.isNull(i) ? std::nullopt : std::optional<int>(q.value(i).toInt());
}

// Forward-only because every read walks its rows once with next(); a statement that fails to
// prepare is reported with its first 40 characters as the label.
QSqlQuery Prepared(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        ThrowResultsError(db, Place, sql.left(40), q.lastError());
    return q;
}

void Exec(QSqlDatabase& db, QSqlQuery& q, const QString& what) {
    if (!q.exec())
        ThrowResultsError(db, Place, what, q.lastError());
}

// For fixed DDL text with no bound values, run directly without a separate prepare step.
void ExecText(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql))
        ThrowResultsError(db, Place, sql.left(40), q.lastError());
}

// A loop over next() ends as quietly on a failed read as at the last row.
void Finished(QSqlDatabase& db, const QSqlQuery& q, const QString& what) {
    if (q.lastError().isValid())
        ThrowResultsError(db, Place, what, q.lastError());
}

// The auto-numbered Id column differs by engine: BIGSERIAL on Postgres, INTEGER AUTOINCREMENT
// otherwise. History and Production order by this Id, so it must grow with each insert.
QString AutoKey(const QSqlDatabase& db) {
    return EngineOf(db) == TResultsEngine::Postgres ? QStringLiteral("Id BIGSERIAL PRIMARY KEY")
                                                    : QStringLiteral("Id INTEGER PRIMARY KEY AUTOINCREMENT");
}

// Any name other than Detectors and DetectorHistory yields the Production statements, so only
// names from TableNames belong here. The indexes serve the readers: (Serial, Id) for History's
// filter and order, Time and Serial for the Production filter.
QStringList CreateStatements(const QSqlDatabase& db, const QString& table) {
    // Serial is the primary key, which the ON CONFLICT (Serial) upsert in Record needs.
    if (table == "Detectors")
        return {"CREATE TABLE Detectors (Serial BIGINT NOT NULL PRIMARY KEY, HardwareVersion INTEGER, "
                "ManufactureDate VARCHAR(10), SystemVersion INTEGER, FpgaVersion INTEGER, Memory0Size "
                "BIGINT, Memory1Size BIGINT, Programs TEXT, FirstSeen VARCHAR(20) NOT NULL, LastSeen "
                "VARCHAR(20) NOT NULL, LastSync VARCHAR(20), Workstation TEXT, UserName TEXT)"};
    if (table == "DetectorHistory")
        return {"CREATE TABLE DetectorHistory (" + AutoKey(db) +
                    ", Serial BIGINT NOT NULL, Time VARCHAR(20) NOT NULL, Workstation TEXT, UserName TEXT, "
                    "Operation VARCHAR(20) NOT NULL, ProgramId INTEGER, Program TEXT, OldVersion INTEGER, "
                    "NewVersion INTEGER, Succeeded INTEGER NOT NULL)",
                "CREATE INDEX DetectorHistory_Serial ON DetectorHistory (Serial, Id)"};
    return {
        "CREATE TABLE Production (" + AutoKey(db) +
            ", Time VARCHAR(20) NOT NULL, Workstation TEXT, UserName TEXT, Serial BIGINT, ManufactureDate "
            "VARCHAR(10), HardwareVersion INTEGER, Operation VARCHAR(20) NOT NULL, Packages TEXT, "
            "MemoryTest VARCHAR(10), Succeeded INTEGER NOT NULL, Error TEXT)",
        "CREATE INDEX Production_Time ON Production (Time)",
        "CREATE INDEX Production_Serial ON Production (Serial)"};
}

// Tables of ours already there, each with its schema row (a table made before it had one gets it).
bool AllThere(QSqlDatabase& db, bool writeMissingRows) {
    // Compared without case because Postgres folds unquoted names such as Detectors to lower case.
    const QStringList tables = ListTables(db);
    for (const QString& t : TFleetRegister::TableNames())
        if (!tables.contains(t, Qt::CaseInsensitive))
            return false;
    // Present passes false and asks only whether the tables exist. Prepare passes true and also
    // demands each table's KestaSchema row, so a table that lacks its row sends Prepare into the
    // locked path that adds it.
    if (!writeMissingRows)
        return true;
    for (const QString& t : TFleetRegister::TableNames()) {
        QSqlQuery q = Prepared(db, "SELECT Version FROM KestaSchema WHERE TableName = ?");
        q.addBindValue(t);
        Exec(db, q, "KestaSchema");
        bool known = q.next();
        Finished(db, q, "KestaSchema");
        if (!known)
            return false;
    }
    return true;
}

// Column indexes follow EntryColumns. A NULL Programs column leaves Programs as none, while any
// non-null text, even text that fails to parse, gives a list; NULL integer columns read as 0.
TFleetEntry EntryAt(const QSqlQuery& q) {
    TFleetEntry e;
    e.Serial = q.value(0).toLongLong();
    e.HardwareVersion = q.value(1).toInt();
    e.ManufactureDate = q.value(2).toString();
    e.SystemVersion = OptAt(q, 3);
    e.FpgaVersion = OptAt(q, 4);
    e.Memory0Size = q.value(5).toLongLong();
    e.Memory1Size = q.value(6).toLongLong();
    if (!q.isNull(7))
        e.Programs = ProgramsFromJson(q.value(7).toString());
    e.FirstSeen = q.value(8).toString();
    e.LastSeen = q.value(9).toString();
    e.LastSync = q.value(10).toString();
    e.Workstation = q.value(11).toString();
    e.User = q.value(12).toString();
    return e;
}

// Shared by Record's INSERT and both readers, so its order must match the bind order in Record and
// the indexes in EntryAt.
const QString EntryColumns = QStringLiteral("Serial, HardwareVersion, ManufactureDate, SystemVersion, "
                                            "FpgaVersion, Memory0Size, Memory1Size, Programs, "
                                            "FirstSeen, LastSeen, LastSync, Workstation, UserName");

} // namespace

// This order is the order in which Prepare creates the tables and writes their schema rows.
const QStringList& TFleetRegister::TableNames() {
    static const QStringList names = {"Detectors", "DetectorHistory", "Production"};
    return names;
}

TFleetRegister::TFleetRegister(QSqlDatabase db) : Db(std::move(db)) {}

// Qt::ISODate on a UTC time gives seconds precision and a trailing Z, the fixed-width form that
// the Production time filter compares as text.
QString TFleetRegister::NowText() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

// Once Ready is set, no query is made. Before that, every call looks at the table list again, so a
// reader sees tables that another workstation has just made.
bool TFleetRegister::Present() {
    return Ready || AllThere(Db, false);
}

void TFleetRegister::Prepare() {
    if (Ready)
        return;
    // Looked at first without the lock: at every attach after the first the tables are there.
    if (AllThere(Db, true)) {
        Ready = true;
        return;
    }
    // Another workstation may be making them at the same moment: the schema lock lets one do it,
    // and the other finds it done when it looks again.
    TResultsTransaction tx(Db, QString());
    // Listed again inside the transaction, because the earlier look may be stale if another
    // workstation created some of the tables in the meantime.
    const QStringList tables = ListTables(Db);
    for (const QString& t : TableNames()) {
        if (!tables.contains(t, Qt::CaseInsensitive))
            for (const QString& sql : CreateStatements(Db, t))
                ExecText(Db, sql);
        // A table that already existed but had no schema row gets its row here without being
        // created again.
        QSqlQuery has = Prepared(Db, "SELECT COUNT(*) FROM KestaSchema WHERE TableName = ?");
        has.addBindValue(t);
        Exec(Db, has, "KestaSchema");
        bool known = has.next() && has.value(0).toInt() > 0;
        Finished(Db, has, "KestaSchema");
        if (!known) {
            QSqlQuery ins = Prepared(Db, "INSERT INTO KestaSchema (TableName, Version) VALUES (?, ?)");
            ins.addBindValue(t);
            ins.addBindValue(SchemaVersion);
            Exec(Db, ins, "KestaSchema");
        }
    }
    tx.Commit();
    // Ready is set only after a successful check or commit. If anything throws, it stays false, so
    // the next write tries again.
    Ready = true;
}

void TFleetRegister::Record(const TFleetEntry& e, const TFleetEvent* event) {
    // Prepare runs before this transaction opens, so table creation commits on its own, apart from
    // the row write.
    Prepare();
    TResultsTransaction tx(Db);
    // One statement: the row is made or changed atomically on both engines, so two workstations
    // attaching the same detector at once leave one row, whichever commits last.
    QSqlQuery q = Prepared(
        Db, "INSERT INTO Detectors (" + EntryColumns +
                ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (Serial) DO UPDATE SET "
                "HardwareVersion = excluded.HardwareVersion, ManufactureDate = excluded.ManufactureDate, "
                "SystemVersion = excluded.SystemVersion, FpgaVersion = excluded.FpgaVersion, "
                "Memory0Size = excluded.Memory0Size, Memory1Size = excluded.Memory1Size, "
                "Programs = COALESCE(excluded.Programs, Detectors.Programs), LastSeen = excluded.LastSeen, "
                "LastSync = COALESCE(excluded.LastSync, Detectors.LastSync), "
                "Workstation = excluded.Workstation, UserName = excluded.UserName");
    // One time stamps both columns of a new row: with LastSeen and FirstSeen empty, a first
    // sighting gets FirstSeen equal to LastSeen. FirstSeen is absent from the update list, so on
    // conflict the first value stays.
    const QString now = e.LastSeen.isEmpty() ? NowText() : e.LastSeen;
    q.addBindValue(QVariant::fromValue<qlonglong>(e.Serial));
    q.addBindValue(e.HardwareVersion);
    q.addBindValue(TextOrNull(e.ManufactureDate));
    q.addBindValue(Opt(e.SystemVersion));
    q.addBindValue(Opt(e.FpgaVersion));
    q.addBindValue(QVariant::fromValue<qlonglong>(e.Memory0Size));
    q.addBindValue(QVariant::fromValue<qlonglong>(e.Memory1Size));
    // A list of none binds NULL, and the COALESCE in the update keeps the stored list; an empty
    // vector binds "[]" and does replace it.
    q.addBindValue(e.Programs ? QVariant(ProgramsJson(*e.Programs)) : NullText());
    q.addBindValue(e.FirstSeen.isEmpty() ? now : e.FirstSeen);
    q.addBindValue(now);
    // An empty LastSync binds NULL, so the COALESCE keeps the stored synchronisation time.
    q.addBindValue(TextOrNull(e.LastSync));
    q.addBindValue(e.Workstation);
    q.addBindValue(e.User);
    Exec(Db, q, "Detectors");
    // AddEvent's own Prepare returns at once because Ready is set, and its insert runs on the same
    // connection before this commit.
    if (event)
        AddEvent(*event);
    tx.Commit();
}

// When called alone, the insert has no transaction of its own; an empty Time is filled with the
// current UTC time.
void TFleetRegister::AddEvent(const TFleetEvent& ev) {
    Prepare();
    QSqlQuery q =
        Prepared(Db, "INSERT INTO DetectorHistory (Serial, Time, Workstation, UserName, Operation, "
                     "ProgramId, Program, OldVersion, NewVersion, Succeeded) VALUES (?, ?, ?, ?, ?, "
                     "?, ?, ?, ?, ?)");
    q.addBindValue(QVariant::fromValue<qlonglong>(ev.Serial));
    q.addBindValue(ev.Time.isEmpty() ? NowText() : ev.Time);
    q.addBindValue(ev.Workstation);
    q.addBindValue(ev.User);
    q.addBindValue(ev.Operation);
    q.addBindValue(ev.ProgramId);
    q.addBindValue(ev.Program);
    q.addBindValue(Opt(ev.OldVersion));
    q.addBindValue(Opt(ev.NewVersion));
    q.addBindValue(ev.Succeeded ? 1 : 0);
    Exec(Db, q, "DetectorHistory");
}

// Packages are always stored as JSON, even an empty list, while empty date, memory-test and error
// texts become NULL.
void TFleetRegister::AddProduction(const TProductionRow& r) {
    Prepare();
    QSqlQuery q =
        Prepared(Db, "INSERT INTO Production (Time, Workstation, UserName, Serial, ManufactureDate, "
                     "HardwareVersion, Operation, Packages, MemoryTest, Succeeded, Error) VALUES (?, ?, "
                     "?, ?, ?, ?, ?, ?, ?, ?, ?)");
    q.addBindValue(r.Time.isEmpty() ? NowText() : r.Time);
    q.addBindValue(r.Workstation);
    q.addBindValue(r.User);
    q.addBindValue(QVariant::fromValue<qlonglong>(r.Serial));
    q.addBindValue(TextOrNull(r.ManufactureDate));
    q.addBindValue(r.HardwareVersion);
    q.addBindValue(r.Operation);
    q.addBindValue(PackagesJson(r.Packages));
    q.addBindValue(TextOrNull(r.MemoryTest));
    q.addBindValue(r.Succeeded ? 1 : 0);
    q.addBindValue(TextOrNull(r.Error));
    Exec(Db, q, "Production");
}

// Returns an empty list, rather than creating tables, when none exist yet.
std::vector<TFleetEntry> TFleetRegister::Detectors() {
    std::vector<TFleetEntry> out;
    if (!Present())
        return out;
    QSqlQuery q = Prepared(Db, "SELECT " + EntryColumns + " FROM Detectors ORDER BY Serial");
    Exec(Db, q, "Detectors");
    while (q.next())
        out.push_back(EntryAt(q));
    Finished(Db, q, "Detectors");
    return out;
}

// A serial with no row gives none, the same answer as when there are no tables.
std::optional<TFleetEntry> TFleetRegister::Detector(int64_t serial) {
    if (!Present())
        return std::nullopt;
    QSqlQuery q = Prepared(Db, "SELECT " + EntryColumns + " FROM Detectors WHERE Serial = ?");
    q.addBindValue(QVariant::fromValue<qlonglong>(serial));
    Exec(Db, q, "Detectors");
    std::optional<TFleetEntry> e;
    if (q.next())
        e = EntryAt(q);
    Finished(Db, q, "Detectors");
    return e;
}

bool TFleetRegister::HasDetectors() {
    if (!Present())
        return false;
    // Asks for at most one row, since only whether any exists matters.
    QSqlQuery q = Prepared(Db, "SELECT 1 FROM Detectors LIMIT 1");
    Exec(Db, q, "Detectors");
    bool any = q.next();
    Finished(Db, q, "Detectors");
    return any;
}

// Ordered by Id, which is the insertion order, rather than by Time, so events written with equal
// or out-of-order times still come back in the order they were recorded.
std::vector<TFleetEvent> TFleetRegister::History(int64_t serial) {
    std::vector<TFleetEvent> out;
    if (!Present())
        return out;
    QSqlQuery q =
        Prepared(Db, "SELECT Serial, Time, Workstation, UserName, Operation, ProgramId, Program, "
                     "OldVersion, NewVersion, Succeeded FROM DetectorHistory WHERE Serial = ? ORDER BY Id");
    q.addBindValue(QVariant::fromValue<qlonglong>(serial));
    Exec(Db, q, "DetectorHistory");
    while (q.next()) {
        TFleetEvent ev;
        ev.Serial = q.value(0).toLongLong();
        ev.Time = q.value(1).toString();
        ev.Workstation = q.value(2).toString();
        ev.User = q.value(3).toString();
        ev.Operation = q.value(4).toString();
        ev.ProgramId = q.value(5).toInt();
        ev.Program = q.value(6).toString();
        ev.OldVersion = OptAt(q, 7);
        ev.NewVersion = OptAt(q, 8);
        ev.Succeeded = q.value(9).toInt() != 0;
        out.push_back(ev);
    }
    Finished(Db, q, "DetectorHistory");
    return out;
}

std::vector<TProductionRow> TFleetRegister::Production(const TProductionFilter& f) {
    std::vector<TProductionRow> out;
    if (!Present())
        return out;
    QString where;
    std::vector<QVariant> values;
    // Each filter that is set appends its condition and its value together, so the ? placeholders
    // and the bind order below always match.
    auto add = [&](const QString& cond, const QVariant& v) {
        where += (where.isEmpty() ? " WHERE " : " AND ") + cond;
        values.push_back(v);
    };
    // Times compare as text, which works because stored times share NowText's fixed UTC form; From
    // and To are both inclusive.
    if (!f.From.isEmpty())
        add("Time >= ?", f.From);
    if (!f.To.isEmpty())
        add("Time <= ?", f.To);
    if (f.Serial)
        add("Serial = ?", QVariant::fromValue<qlonglong>(*f.Serial));
    QString sql = "SELECT Time, Workstation, UserName, Serial, ManufactureDate, HardwareVersion, Operation, "
                  "Packages, MemoryTest, Succeeded, Error FROM Production" +
                  where + " ORDER BY Id DESC";
    // Id DESC with LIMIT takes the newest rows, and the reverse below puts them oldest first. With
    // Ids 1 to 10 and Limit 3, the query yields 10, 9, 8 and the caller gets 8, 9, 10. Limit 0
    // gives no rows; a negative limit takes all.
    if (f.Limit >= 0)
        sql += " LIMIT " + QString::number(f.Limit);
    QSqlQuery q = Prepared(Db, sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    Exec(Db, q, "Production");
    while (q.next()) {
        TProductionRow r;
        r.Time = q.value(0).toString();
        r.Workstation = q.value(1).toString();
        r.User = q.value(2).toString();
        r.Serial = q.value(3).toLongLong();
        r.ManufactureDate = q.value(4).toString();
        r.HardwareVersion = q.value(5).toInt();
        r.Operation = q.value(6).toString();
        r.Packages = PackagesFromJson(q.value(7).toString());
        r.MemoryTest = q.value(8).toString();
        r.Succeeded = q.value(9).toInt() != 0;
        r.Error = q.value(10).toString();
        out.push_back(r);
    }
    Finished(Db, q, "Production");
    std::reverse(out.begin(), out.end());
    return out;
}

// Each program becomes an object with id, name and version keys, the same keys that
// ProgramsFromJson reads back.
QString ProgramsJson(const std::vector<TFleetProgram>& programs) {
    QJsonArray a;
    for (const TFleetProgram& p : programs)
        a.append(QJsonObject{{"id", p.Id}, {"name", p.Name}, {"version", p.Version}});
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

// Text that is not a JSON array yields an empty list, and missing keys read as 0 or empty text.
std::vector<TFleetProgram> ProgramsFromJson(const QString& text) {
    std::vector<TFleetProgram> out;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject o = v.toObject();
        out.push_back({o.value("id").toInt(), o.value("name").toString(), o.value("version").toInt()});
    }
    return out;
}

QString PackagesJson(const std::vector<TProductionPackage>& packages) {
    QJsonArray a;
    for (const TProductionPackage& p : packages)
        a.append(QJsonObject{{"file", p.File}, {"sha256", p.Sha256}});
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

// Same tolerance as ProgramsFromJson: anything but an array gives no packages.
std::vector<TProductionPackage> PackagesFromJson(const QString& text) {
    std::vector<TProductionPackage> out;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject o = v.toObject();
        out.push_back({o.value("file").toString(), o.value("sha256").toString()});
    }
    return out;
}
