#include "ResultsTable.h"

#include "Error.h"
#include "ResultsDatabase.h"
#include "ResultsEngine.h"
#include "ResultsFilter.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

namespace {

// Columns of the first layout, which every inspection table has.
const QStringList FirstColumns = {"ID",    "Number", "Name", "DateTime",     "Image",
                                  "Width", "Height", "Step", "DeviceNumber", "Conclusion"};

QString EngineText(const QSqlError& e) {
    QString text = e.text().trimmed();
    return text.isEmpty() ? QStringLiteral("unknown database error") : text;
}

[[noreturn]] void Fail(const QSqlDatabase& db, const QString& table, const QString& what,
                       const QSqlError& e) {
    ThrowResultsError(db, table, what, e);
}

QSqlQuery Prepared(QSqlDatabase& db, const QString& table, const QString& sql) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        Fail(db, table, sql, q.lastError());
    return q;
}

void Exec(const QSqlDatabase& db, QSqlQuery& q, const QString& table) {
    if (!q.exec())
        ThrowResultsError(db, table, QString(), q.lastError());
}

// A loop over next() ends as quietly on a failed read (a damaged page, a lock) as at the last row:
// only the query's error tells them apart.
void Finished(const QSqlDatabase& db, const QSqlQuery& q, const QString& table, const QString& what) {
    if (q.lastError().isValid())
        Fail(db, table, what, q.lastError());
}

// Whether the filter reads the columns of version 4; a row's Name and Seq every table has.
bool NeedsFindColumns(const TResultsFilter& filter) {
    TResultsFilter rest = filter;
    rest.SameName = QString();
    rest.Seq = -1;
    return !rest.Empty();
}

std::string Utf8(const QString& s) {
    return s.toUtf8().toStdString();
}

// The columns a row is read with; RowAt takes them in this order.
const char* const RowColumnsV4 = "Seq, RecordKey, ID, Number, Name, DateTime, %1, Width, Height, Step, "
                                 "DeviceNumber, Conclusion, ProbeName, "
                                 "SliderNum";
const char* const ConclusionColumnsV5 =
    ", ConclusionText, ConclusionBy, ConclusionAt, ConclusionRev, ReplacedText, ReplacedBy, ReplacedAt";
const char* const NoConclusionColumns = ", NULL, NULL, NULL, 0, NULL, NULL, NULL";

TResultRow RowAt(const QSqlQuery& q) {
    TResultRow r;
    r.Seq = q.value(0).toLongLong();
    r.RecordKey = q.value(1).toString();
    r.ID = q.value(2).toString();
    r.Number = q.value(3).toString();
    r.Name = q.value(4).toString();
    r.DateTime = q.value(5).toString();
    r.Image = q.value(6).toByteArray();
    r.Width = q.value(7).toInt();
    r.Height = q.value(8).toInt();
    r.Step = q.value(9).toInt();
    r.DeviceNumber = q.value(10).toString();
    r.Conclusion = q.value(11).toString();
    r.ProbeName = q.value(12).toString();
    r.SliderNum = q.value(13).toString();
    // A table an older workstation filled, read as it is, has the 50 characters only.
    r.ConclusionText = q.value(14).isNull() ? r.Conclusion : q.value(14).toString();
    if (r.ConclusionText.isNull())
        r.ConclusionText = QLatin1String("");
    r.ConclusionBy = q.value(15).toString();
    r.ConclusionAt = q.value(16).toString();
    r.ConclusionRev = q.value(17).toLongLong();
    r.ReplacedText = q.value(18).toString();
    r.ReplacedBy = q.value(19).toString();
    r.ReplacedAt = q.value(20).toString();
    return r;
}

QVariant NullableText(const QString& text) {
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

} // namespace

void ExecResults(QSqlQuery& query, const QString& what) {
    if (!query.exec()) {
        if (IsLockError(query.lastError()))
            throw TKestaError(TMessage("IDS_ResultsDbLocked", {what.toStdString()}));
        throw TKestaError(TMessage("IDS_ResultsDbError", {what.toStdString()},
                                   EngineText(query.lastError()).toStdString()));
    }
}

const std::vector<QString>& TResultsTable::Columns() {
    static const std::vector<QString> columns = {"ID",           "Number",     "Name",      "DateTime",
                                                 "Image",        "Width",      "Height",    "Step",
                                                 "DeviceNumber", "Conclusion", "ProbeName", "SliderNum"};
    return columns;
}

TResultsTable::TResultsTable(QSqlDatabase db, QString name, QString blobType)
    : Db(std::move(db)), TableName(std::move(name)), Blob(std::move(blobType)) {}

TResultsTable::~TResultsTable() = default;

QString TResultsTable::Cut(const QString& text, int n) {
    return text.size() > n ? text.left(n) : text;
}

QString TResultsTable::CreateSql(const QString& table) const {
    return "CREATE TABLE " + table +
           " (ID VARCHAR(50), Number VARCHAR(6), Name VARCHAR(32), DateTime VARCHAR(20), Image " + Blob +
           ", Width INTEGER, Height INTEGER, Step INTEGER, DeviceNumber VARCHAR(5), Conclusion VARCHAR(50), "
           "ProbeName VARCHAR(50), SliderNum VARCHAR(50), RecordKey TEXT, Seq INTEGER NOT NULL, SearchText "
           "TEXT, ConclusionFolded TEXT, InspectedAt VARCHAR(19), ConclusionText TEXT, ConclusionBy TEXT, "
           "ConclusionAt VARCHAR(20), ConclusionRev INTEGER NOT NULL DEFAULT 0, ReplacedText TEXT, "
           "ReplacedBy "
           "TEXT, ReplacedAt VARCHAR(20))";
}

void TResultsTable::MakeIndexes(const QString& table) {
    for (const QString& sql : {"CREATE UNIQUE INDEX " + table + "_RecordKey ON " + table + " (RecordKey)",
                               "CREATE UNIQUE INDEX " + table + "_Seq ON " + table + " (Seq)",
                               "CREATE INDEX " + table + "_ID ON " + table + " (ID)"}) {
        QSqlQuery q(Db);
        if (!q.exec(sql))
            Fail(Db, TableName, sql, q.lastError());
    }
}

void TResultsTable::MakeFindIndexes() {
    // The date range and the device are matched and sorted through these; the free search looks
    // inside the texts, where no index helps.
    for (const QString& sql :
         {"CREATE INDEX IF NOT EXISTS " + TableName + "_InspectedAt ON " + TableName + " (InspectedAt)",
          "CREATE INDEX IF NOT EXISTS " + TableName + "_DeviceNumber ON " + TableName + " (DeviceNumber)"}) {
        QSqlQuery q(Db);
        if (!q.exec(sql))
            Fail(Db, TableName, sql, q.lastError());
    }
}

bool TResultsTable::Exists() {
    // Engines differ in the letter case they keep names in. A listing that failed throws: it
    // must never read as "no table", which would have the table made anew.
    const QStringList tables = ListTables(Db);
    SchemaKept = tables.contains("KestaSchema", Qt::CaseInsensitive);
    return tables.contains(TableName, Qt::CaseInsensitive);
}

int TResultsTable::StoredVersion(bool& known) {
    QSqlQuery q = Prepared(Db, TableName, "SELECT Version FROM KestaSchema WHERE TableName = ?");
    q.addBindValue(TableName);
    Exec(Db, q, TableName);
    known = q.next();
    Finished(Db, q, TableName, "SELECT Version");
    return known ? q.value(0).toInt() : 0;
}

void TResultsTable::StoreVersion(int version) {
    QSqlQuery del = Prepared(Db, TableName, "DELETE FROM KestaSchema WHERE TableName = ?");
    del.addBindValue(TableName);
    Exec(Db, del, TableName);
    QSqlQuery ins = Prepared(Db, TableName, "INSERT INTO KestaSchema (TableName, Version) VALUES (?, ?)");
    ins.addBindValue(TableName);
    ins.addBindValue(version);
    Exec(Db, ins, TableName);
}

void TResultsTable::Create() {
    QSqlQuery q(Db);
    if (!q.exec(CreateSql(TableName)))
        Fail(Db, TableName, "CREATE TABLE " + TableName, q.lastError());
    MakeIndexes(TableName);
    MakeFindIndexes();
    StoreVersion(SchemaVersion);
}

void TResultsTable::AddMissingColumns(std::initializer_list<std::pair<QString, QString>> wanted) {
    QSqlRecord columns = TableColumns(Db, TableName);
    for (const auto& [column, type] : wanted) {
        if (columns.indexOf(column) >= 0)
            continue;
        QSqlQuery q(Db);
        QString sql = "ALTER TABLE " + TableName + " ADD " + column + " " + type;
        if (!q.exec(sql))
            Fail(Db, TableName, sql, q.lastError());
    }
}

void TResultsTable::AddProbeAndSlider() {
    AddMissingColumns({{"ProbeName", "VARCHAR(50)"}, {"SliderNum", "VARCHAR(50)"}});
}

// Older tables have no row identity to fill the new columns by, so the rows move into a table
// of the current layout in the order the engine keeps them, which is the order they were added
// in. Keys known whole (IDs below 50 characters) are kept; the first of rows sharing a key keeps
// it and later copies, which an older workstation could add for long names, stay keyless.
void TResultsTable::RebuildWithKeys() {
    QString fresh = TableName + "_v3";
    {
        // A leftover of an earlier attempt would be rolled back with it; this only makes sure. A
        // failing statement would end a server's transaction, hence IF EXISTS.
        QSqlQuery q(Db);
        if (!q.exec("DROP TABLE IF EXISTS " + fresh))
            Fail(Db, TableName, "DROP TABLE " + fresh, q.lastError());
        if (!q.exec(CreateSql(fresh)))
            Fail(Db, TableName, "CREATE TABLE " + fresh, q.lastError());
    }
    QString list =
        "ID, Number, Name, DateTime, Image, Width, Height, Step, DeviceNumber, Conclusion, ProbeName, "
        "SliderNum";
    QSqlQuery read(Db);
    // Qt reads a forward-only PostgreSQL result row by row and gives up the rest of it when the
    // connection runs another statement, as the inserts below do: there the whole result is read
    // first.
    read.setForwardOnly(EngineOf(Db) == TResultsEngine::Sqlite);
    if (!read.exec("SELECT " + list + " FROM " + TableName))
        Fail(Db, TableName, "SELECT FROM " + TableName, read.lastError());
    TRowBatch write(Db, TableName, "INSERT INTO " + fresh + " (" + list + ", RecordKey, Seq) VALUES ",
                    "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", QString(), 14, BatchRows);
    std::unordered_set<std::string> seen;
    int64_t seq = 0;
    while (read.next()) {
        std::vector<QVariant> values;
        values.reserve(14);
        for (int i = 0; i < 12; ++i)
            values.push_back(read.value(i));
        QString id = read.value(0).toString();
        bool whole = !read.value(0).isNull() && id.size() < IdSize && seen.insert(Utf8(id)).second;
        values.push_back(whole ? QVariant(id) : QVariant(QMetaType(QMetaType::QString)));
        values.push_back(QVariant::fromValue<qlonglong>(++seq));
        write.Add(std::move(values));
    }
    // Rows left unread would be lost with the old table.
    Finished(Db, read, TableName, "SELECT FROM " + TableName);
    read.finish();
    if (write.Finish() != seq)
        Fail(Db, TableName, "INSERT INTO " + fresh,
             QSqlError("", "rows were not copied", QSqlError::StatementError));
    QSqlQuery q(Db);
    if (!q.exec("DROP TABLE " + TableName))
        Fail(Db, TableName, "DROP TABLE " + TableName, q.lastError());
    if (!q.exec("ALTER TABLE " + fresh + " RENAME TO " + TableName))
        Fail(Db, TableName, "ALTER TABLE " + fresh + " RENAME", q.lastError());
    MakeIndexes(TableName);
}

void TResultsTable::AddFindColumns() {
    AddMissingColumns({{"SearchText", "TEXT"}, {"ConclusionFolded", "TEXT"}, {"InspectedAt", "VARCHAR(19)"}});
}

void TResultsTable::FillFindColumns() {
    struct TTexts {
        qlonglong Seq;
        QString Name, Probe, Conclusion, DateTime;
    };
    // Read whole first: a server's forward-only result would be given up by the updates.
    std::vector<TTexts> rows;
    {
        QSqlQuery read(Db);
        read.setForwardOnly(true);
        if (!read.exec("SELECT Seq, Name, ProbeName, Conclusion, DateTime FROM " + TableName))
            Fail(Db, TableName, "SELECT texts", read.lastError());
        while (read.next())
            rows.push_back({read.value(0).toLongLong(), read.value(1).toString(), read.value(2).toString(),
                            read.value(3).toString(), read.value(4).toString()});
        // A row left unread would never be found.
        Finished(Db, read, TableName, "SELECT texts");
    }
    // A batch of rows is one list of values the update joins by Seq; a server types the values
    // of such a list as text unless told, hence the cast of the key.
    TRowBatch write(Db, TableName, "WITH Filled (Seq, SearchText, ConclusionFolded, InspectedAt) AS (VALUES ",
                    "(CAST(? AS BIGINT), ?, ?, ?)",
                    ") UPDATE " + TableName +
                        " SET SearchText = Filled.SearchText, ConclusionFolded = Filled.ConclusionFolded, "
                        "InspectedAt = Filled.InspectedAt FROM Filled WHERE " +
                        TableName + ".Seq = Filled.Seq",
                    4, BatchRows);
    for (const TTexts& r : rows) {
        QString at = InspectedAtOf(r.DateTime);
        write.Add({QVariant(r.Seq), SearchTextOf(r.Name, r.Probe), FoldForSearch(r.Conclusion),
                   at.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(at)});
    }
    // Every row read has its own Seq: fewer changed would leave rows that are never found.
    if (write.Finish() != int64_t(rows.size()))
        Fail(Db, TableName, "UPDATE " + TableName,
             QSqlError("", "not every row was filled", QSqlError::StatementError));
}

void TResultsTable::AddConclusionColumns() {
    AddMissingColumns({{"ConclusionText", "TEXT"},
                       {"ConclusionBy", "TEXT"},
                       {"ConclusionAt", "VARCHAR(20)"},
                       {"ConclusionRev", "INTEGER NOT NULL DEFAULT 0"},
                       {"ReplacedText", "TEXT"},
                       {"ReplacedBy", "TEXT"},
                       {"ReplacedAt", "VARCHAR(20)"}});
    // Every conclusion kept so far is the whole of it: one statement for all rows, however many.
    // Who wrote it and when were never kept, and stay unknown.
    QSqlQuery q(Db);
    QString sql = "UPDATE " + TableName + " SET ConclusionText = Conclusion WHERE ConclusionText IS NULL";
    if (!q.exec(sql))
        Fail(Db, TableName, sql, q.lastError());
}

int TResultsTable::VersionOnDisk() {
    QSqlRecord columns = TableColumns(Db, TableName);
    for (const QString& c : FirstColumns)
        if (columns.indexOf(c) < 0)
            throw TKestaError(TMessage("IDS_ResultsDbError", {TableName.toStdString()},
                                       "not an inspection table: it has no column " + c.toStdString()));
    bool known = false;
    // A reader may meet a database made before versions were kept.
    int version = SchemaKept ? StoredVersion(known) : 0;
    if (!known) // made before versions were kept: a version 3 table without its entry is taken as 2
        version = columns.indexOf("Seq") >= 0 ? 3 : columns.indexOf("ProbeName") >= 0 ? 2 : 1;
    return known ? version : std::min(version, SchemaVersion - 1);
}

void TResultsTable::ChangeSchema() {
    TResultsTransaction transaction(Db, QString());
    if (!Exists()) {
        Create();
    } else {
        int version = VersionOnDisk();
        if (version < 2)
            AddProbeAndSlider();
        if (version < 3 && TableColumns(Db, TableName).indexOf("Seq") < 0)
            RebuildWithKeys();
        if (version < 4) {
            AddFindColumns();
            FillFindColumns();
            MakeFindIndexes();
        }
        if (version < 5)
            AddConclusionColumns();
        if (version < SchemaVersion)
            StoreVersion(SchemaVersion);
    }
    transaction.Commit();
}

void TResultsTable::Open() {
    ProblemText.clear();
    Trouble = TMessage();
    Missing = false;
    FindColumns = true;
    ConclusionColumns = true;
    CurrentState = TTableState::Unavailable;
    try {
        // Asked before anything is written: a table that cannot take a conclusion is shown
        // read-only from the start rather than failing at the first one typed.
        TMessage unwritable = ReaderOnly ? TMessage() : WhyNotWritable(Db);
        const bool mayWrite = !ReaderOnly && unwritable.Id.empty();
        if (!Exists()) {
            if (!mayWrite) {
                // Nothing synchronised into it yet: no rows, and nothing made to show that.
                Missing = true;
                ReadOnlyBecause(unwritable);
                return;
            }
            ChangeSchema();
            CurrentState = TTableState::Ready;
            return;
        }
        // A table that is there but will not answer is reported and left alone.
        QSqlQuery probe(Db);
        if (!probe.exec("SELECT COUNT(*) FROM " + TableName) || !probe.next())
            Fail(Db, TableName, "SELECT COUNT(*) FROM " + TableName, probe.lastError());
        probe.finish();
        int version = VersionOnDisk();
        if (version > SchemaVersion) {
            // A newer workstation made it: read, but do not write rows we may not fill right.
            CurrentState = TTableState::ReadOnly;
            ProblemText = "the table has schema version " + QString::number(version) +
                          "; this program knows " + QString::number(SchemaVersion);
            return;
        }
        if (version >= 3 && version < SchemaVersion && ReaderOnly) {
            // Read as it is: rows without the columns the table lacks (finding rows before
            // version 4, writers of conclusions before 5); a writer brings it up to date.
            FindColumns = version >= 4;
            ConclusionColumns = false;
            CurrentState = TTableState::ReadOnly;
            return;
        }
        if (version < SchemaVersion) {
            if (!mayWrite)
                throw TKestaError(
                    unwritable.Id.empty()
                        ? TMessage("IDS_ResultsDbError", {TableName.toStdString()},
                                   "the table has an older layout, which only a synchronisation "
                                   "brings up to date")
                        : unwritable);
            CurrentState = TTableState::ReadOnly;
            ChangeSchema();
            if (VersionOnDisk() > SchemaVersion) {
                ProblemText = "a newer workstation changed the table meanwhile";
                return;
            }
        }
        if (!mayWrite) {
            ReadOnlyBecause(unwritable);
            return;
        }
        CurrentState = TTableState::Ready;
    } catch (const TKestaError& e) {
        CurrentState = TTableState::Unavailable;
        Trouble = e.Message;
        // Only a lock comes without the engine's words.
        ProblemText = e.Message.Detail.empty() ? QStringLiteral("another program holds the database")
                                               : QString::fromStdString(e.Message.Detail);
    }
}

void TResultsTable::ReadOnlyBecause(const TMessage& why) {
    CurrentState = TTableState::ReadOnly;
    Trouble = why;
    if (!why.Id.empty())
        ProblemText = QStringLiteral("the database cannot be written");
}

int64_t TResultsTable::RowCount() {
    if (Missing)
        return 0;
    QSqlQuery q(Db);
    if (!q.exec("SELECT COUNT(*) FROM " + TableName) || !q.next())
        Fail(Db, TableName, "SELECT COUNT(*)", q.lastError());
    return q.value(0).toLongLong();
}

QString TResultsTable::RowColumns(bool withImages) const {
    return QString::fromLatin1(RowColumnsV4).arg(withImages ? "Image" : "NULL") +
           QLatin1String(ConclusionColumns ? ConclusionColumnsV5 : NoConclusionColumns);
}

std::vector<TResultRow> TResultsTable::Rows(bool withImages) {
    if (Missing)
        return {};
    QSqlQuery q(Db);
    q.setForwardOnly(true);
    if (!q.exec("SELECT " + RowColumns(withImages) + " FROM " + TableName + " ORDER BY Seq"))
        Fail(Db, TableName, "SELECT rows", q.lastError());
    std::vector<TResultRow> rows;
    while (q.next())
        rows.push_back(RowAt(q));
    Finished(Db, q, TableName, "SELECT rows");
    return rows;
}

QString TResultsTable::Where(const TResultsFilter& filter, std::vector<QVariant>& values,
                             const QString& also) const {
    QStringList terms;
    if (!also.isEmpty())
        terms << also;
    if (!filter.Search.isEmpty()) {
        // Both sides folded by us (see the header); the escapes keep a typed % or _ literal.
        QString words = FoldForSearch(filter.Search);
        words.replace('\\', "\\\\").replace('%', "\\%").replace('_', "\\_");
        QString pattern = "%" + words + "%";
        terms << "(SearchText LIKE ? ESCAPE '\\' OR ConclusionFolded LIKE ? ESCAPE '\\')";
        values.emplace_back(pattern);
        values.emplace_back(pattern);
    }
    // InspectedAt is NULL where DateTime is not a real date: no comparison lets such a row in.
    if (!filter.From.isNull()) {
        terms << "InspectedAt >= ?";
        values.emplace_back(filter.From.toString("yyyy-MM-dd"));
    }
    if (!filter.To.isNull()) {
        // Any time of the last day: below the day after.
        terms << "InspectedAt < ?";
        values.emplace_back(filter.To.addDays(1).toString("yyyy-MM-dd"));
    }
    if (filter.Device >= 0) {
        // Synchronised rows keep the serial as five digits; an imported one may not.
        terms << "DeviceNumber IN (?, ?)";
        values.emplace_back(QStringLiteral("%1").arg(filter.Device, 5, 10, QChar('0')));
        values.emplace_back(QString::number(filter.Device));
    }
    if (filter.NoConclusion) {
        // The whole text decides: one that begins with 50 blanks is still a conclusion.
        const QString c = ConclusionColumns ? "COALESCE(ConclusionText, Conclusion)" : "Conclusion";
        // Blanks of every kind count as none: a line break left in the box is no conclusion.
        const QString trimmed =
            (EngineOf(Db) == TResultsEngine::Postgres ? QStringLiteral("BTRIM(") : QStringLiteral("TRIM(")) +
            c + ", ?)";
        terms << "(" + c + " IS NULL OR " + trimmed + " = '' OR " + trimmed + " = '_')";
        const QString blanks = QStringLiteral(" \t\r\n\v\f");
        values.emplace_back(blanks);
        values.emplace_back(blanks);
    }
    if (!filter.SameName.isNull()) {
        terms << "Name = ?";
        values.emplace_back(filter.SameName);
    }
    if (filter.Seq >= 0) {
        terms << "Seq = ?";
        values.emplace_back(QVariant::fromValue<qlonglong>(filter.Seq));
    }
    return terms.isEmpty() ? QString() : " WHERE " + terms.join(" AND ");
}

QString TResultsTable::OrderBy(const TResultsSort& sort) const {
    QString dir = sort.Descending ? " DESC" : "";
    if (sort.Column.isEmpty())
        return " ORDER BY Seq" + dir;
    // DateTime never comes here: VisitRows reads it in two parts.
    TResultsEngine engine = EngineOf(Db);
    QString key = sort.Column == "Number" || sort.Column == "DeviceNumber"
                      ? DigitsAsNumber(engine, sort.Column)
                  : sort.Column == "ID" ? QStringLiteral("COALESCE(RecordKey, ID)")
                                        : sort.Column;
    // Rows without a value (not a real date, not a number) come last either way, as the engines
    // would place NULLs differently; then the text, then table order.
    QString order = " ORDER BY CASE WHEN " + key + " IS NULL THEN 1 ELSE 0 END, " + key + dir;
    if (key != sort.Column)
        order += ", " + sort.Column + dir;
    return order + ", Seq" + dir;
}

void TResultsTable::VisitRows(const TResultsFilter& filter, const TResultsSort& sort, bool withImages,
                              const std::function<void(const TResultRow&)>& visit, int64_t limit) {
    if (Missing || limit == 0)
        return;
    if (!FindColumns && (NeedsFindColumns(filter) || sort.Column == "DateTime"))
        throw TKestaError(TMessage("IDS_ResultsDbError", {TableName.toStdString()},
                                   "the table has an older layout, which only a synchronisation brings up "
                                   "to date"));
    if (sort.Column != "DateTime") {
        SelectRows(filter, {}, OrderBy(sort), withImages, visit, limit);
        return;
    }
    // Rows with a real date first, read in order through the InspectedAt index, then those without
    // one by their text. One ORDER BY that put NULLs last by an expression would have either engine
    // read and sort every row before the first could be shown.
    const QString dir = sort.Descending ? " DESC" : "";
    int64_t dated = 0;
    SelectRows(
        filter, "InspectedAt IS NOT NULL", " ORDER BY InspectedAt" + dir + ", DateTime" + dir + ", Seq" + dir,
        withImages,
        [&](const TResultRow& r) {
            ++dated;
            visit(r);
        },
        limit);
    if (limit < 0 || dated < limit)
        SelectRows(filter, "InspectedAt IS NULL", " ORDER BY DateTime" + dir + ", Seq" + dir, withImages,
                   visit, limit < 0 ? -1 : limit - dated);
}

void TResultsTable::SelectRows(const TResultsFilter& filter, const QString& also, const QString& orderBy,
                               bool withImages, const std::function<void(const TResultRow&)>& visit,
                               int64_t limit) {
    std::vector<QVariant> values;
    QString sql =
        "SELECT " + RowColumns(withImages) + " FROM " + TableName + Where(filter, values, also) + orderBy;
    if (limit > 0)
        sql += " LIMIT " + QString::number(limit);
    QSqlQuery q = Prepared(Db, TableName, sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    Exec(Db, q, TableName);
    while (q.next())
        visit(RowAt(q));
    // A read that failed halfway must not pass for the end of the rows.
    Finished(Db, q, TableName, "SELECT rows");
}

std::vector<TResultRow> TResultsTable::FindRows(const TResultsFilter& filter, const TResultsSort& sort,
                                                bool withImages, int64_t limit) {
    std::vector<TResultRow> rows;
    VisitRows(
        filter, sort, withImages, [&](const TResultRow& r) { rows.push_back(r); }, limit);
    return rows;
}

int64_t TResultsTable::CountRows(const TResultsFilter& filter) {
    if (filter.Empty())
        return RowCount();
    if (Missing)
        return 0;
    if (!FindColumns && NeedsFindColumns(filter))
        throw TKestaError(TMessage("IDS_ResultsDbError", {TableName.toStdString()},
                                   "the table has an older layout, which only a synchronisation brings up "
                                   "to date"));
    std::vector<QVariant> values;
    QSqlQuery q = Prepared(Db, TableName, "SELECT COUNT(*) FROM " + TableName + Where(filter, values));
    for (const QVariant& v : values)
        q.addBindValue(v);
    Exec(Db, q, TableName);
    if (!q.next())
        Fail(Db, TableName, "SELECT COUNT(*)", q.lastError());
    return q.value(0).toLongLong();
}

bool TResultsTable::RefreshStatistics(int64_t added, int64_t rows) {
    if (Missing || added <= 0 || added * 10 < rows)
        return false;
    QSqlQuery q(Db);
    return q.exec("ANALYZE " + TableName);
}

QByteArray TResultsTable::Image(int64_t seq) {
    if (Missing)
        return {};
    QSqlQuery q = Prepared(Db, TableName, "SELECT Image FROM " + TableName + " WHERE Seq = ?");
    q.addBindValue(QVariant::fromValue<qlonglong>(seq));
    Exec(Db, q, TableName);
    if (q.next())
        return q.value(0).toByteArray();
    Finished(Db, q, TableName, "SELECT Image");
    return {};
}

bool TResultsTable::ChangeRows(const QString& sql, const QVariant& value, const QVariant& key) {
    QSqlQuery q = Prepared(Db, TableName, sql);
    if (value.isValid())
        q.addBindValue(value);
    q.addBindValue(key);
    Exec(Db, q, TableName);
    return q.numRowsAffected() > 0;
}

QString TResultsTable::StoredTime(const QDateTime& when) {
    return when.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

QDateTime TResultsTable::StoredTime(const QString& text) {
    const QDateTime read = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
    return read.isValid() ? QDateTime(read.date(), read.time(), Qt::UTC) : QDateTime();
}

bool TResultsTable::SaveConclusion(const QString& keyColumn, const QVariant& key,
                                   const TConclusionWrite& write, TConclusionSaved* saved) {
    if (!ConclusionColumns)
        throw TKestaError(TMessage("IDS_ResultsDbError", {TableName.toStdString()},
                                   "the table has an older layout, which only a synchronisation brings up "
                                   "to date"));
    const QString at = StoredTime(write.At.isValid() ? write.At : QDateTime::currentDateTimeUtc());
    // Right-hand sides read the row as it was before this statement, on both engines; a server
    // makes a second writer of the row wait for the first to commit and then reads the row anew,
    // so the revision counts every save and what a save replaces is what was really there.
    const QString replaced =
        "CASE WHEN ? < 0 OR ConclusionRev = ? OR COALESCE(ConclusionText, Conclusion, '') = ? "
        "THEN NULL ELSE %1 END";
    QSqlQuery q =
        Prepared(Db, TableName,
                 "UPDATE " + TableName +
                     " SET ReplacedText = " + replaced.arg("COALESCE(ConclusionText, Conclusion)") +
                     ", ReplacedBy = " + replaced.arg("ConclusionBy") +
                     ", ReplacedAt = " + replaced.arg("ConclusionAt") +
                     ", Conclusion = ?, ConclusionText = ?, ConclusionFolded = ?, ConclusionBy = ?, "
                     "ConclusionAt = ?, ConclusionRev = ConclusionRev + 1 WHERE " +
                     keyColumn + " = ?");
    const QVariant basis = QVariant::fromValue<qlonglong>(write.Basis);
    for (int i = 0; i < 3; ++i) {
        q.addBindValue(basis);
        q.addBindValue(basis);
        q.addBindValue(write.Text);
    }
    q.addBindValue(Cut(write.Text, ConclusionSize));
    q.addBindValue(write.Text);
    q.addBindValue(FoldForSearch(write.Text));
    q.addBindValue(NullableText(write.Writer));
    q.addBindValue(at);
    q.addBindValue(key);
    TResultsTransaction transaction(Db);
    Exec(Db, q, TableName);
    if (q.numRowsAffected() <= 0)
        return false;
    if (saved) {
        QSqlQuery back =
            Prepared(Db, TableName,
                     "SELECT Seq, ConclusionRev, ConclusionBy, ConclusionAt, ReplacedText, ReplacedBy, "
                     "ReplacedAt FROM " +
                         TableName + " WHERE " + keyColumn + " = ?");
        back.addBindValue(key);
        Exec(Db, back, TableName);
        if (!back.next())
            Fail(Db, TableName, "SELECT conclusion", back.lastError());
        saved->Seq = back.value(0).toLongLong();
        saved->Rev = back.value(1).toLongLong();
        saved->By = back.value(2).toString();
        saved->At = back.value(3).toString();
        saved->ReplacedText = back.value(4).toString();
        saved->ReplacedBy = back.value(5).toString();
        saved->ReplacedAt = back.value(6).toString();
    }
    transaction.Commit();
    return true;
}

bool TResultsTable::SetConclusion(const QString& number, const TConclusionWrite& write,
                                  TConclusionSaved* saved) {
    return SaveConclusion(QStringLiteral("Number"), number, write, saved);
}

bool TResultsTable::SetConclusionBySeq(int64_t seq, const TConclusionWrite& write, TConclusionSaved* saved) {
    return SaveConclusion(QStringLiteral("Seq"), QVariant::fromValue<qlonglong>(seq), write, saved);
}

bool TResultsTable::DeleteRow(const QString& number) {
    return ChangeRows("DELETE FROM " + TableName + " WHERE Number = ?", QVariant(), number);
}

bool TResultsTable::DeleteRowBySeq(int64_t seq) {
    return ChangeRows("DELETE FROM " + TableName + " WHERE Seq = ?", QVariant(),
                      QVariant::fromValue<qlonglong>(seq));
}

TTableKeys TResultsTable::ReadKeys() {
    QSqlQuery q(Db);
    q.setForwardOnly(true);
    if (!q.exec("SELECT Seq, RecordKey, ID FROM " + TableName))
        Fail(Db, TableName, "SELECT keys", q.lastError());
    TTableKeys keys;
    while (q.next()) {
        int64_t seq = q.value(0).toLongLong();
        keys.LastSeq = std::max(keys.LastSeq, seq);
        ++keys.Rows;
        if (!q.value(1).isNull())
            keys.Whole.insert(Utf8(q.value(1).toString()));
        else if (!q.value(2).isNull())
            keys.CutOnly.emplace(Utf8(q.value(2).toString()), seq);
    }
    // Keys left unread would let their records in a second time.
    Finished(Db, q, TableName, "SELECT keys");
    return keys;
}

void TResultsTable::Renumber() {
    // The places are counted by the engine; the number is cut to its column as any text is.
    const QString sql = "WITH Places (Seq, Wanted) AS (SELECT Seq, SUBSTR(CAST(ROW_NUMBER() OVER (ORDER BY "
                        "Seq) AS TEXT), 1, " +
                        QString::number(NumberSize) + ") FROM " + TableName + ") UPDATE " + TableName +
                        " SET Number = Places.Wanted FROM Places WHERE " + TableName +
                        ".Seq = Places.Seq AND (" + TableName + ".Number IS NULL OR " + TableName +
                        ".Number <> Places.Wanted)";
    QSqlQuery q(Db);
    if (!q.exec(sql))
        Fail(Db, TableName, "UPDATE numbers", q.lastError());
}

TRowBatch TResultsTable::Appends() {
    // The same words on both engines (SQLite 3.24 and later know them): only a row with the same
    // whole key is skipped; any other conflict, a Seq taken twice, stays an error.
    static const QString names = "ID, Number, Name, DateTime, Image, Width, Height, Step, DeviceNumber, "
                                 "Conclusion, ProbeName, SliderNum, "
                                 "RecordKey, Seq, SearchText, ConclusionFolded, InspectedAt, "
                                 "ConclusionText, ConclusionBy, ConclusionAt";
    const int count = int(names.count(',')) + 1;
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return TRowBatch(Db, TableName, "INSERT INTO " + TableName + " (" + names + ") VALUES ",
                     "(" + marks.join(", ") + ")", " ON CONFLICT (RecordKey) DO NOTHING", count, BatchRows);
}

// In the order of the names in Appends.
std::vector<QVariant> TResultsTable::AppendValues(const TResultRow& row) {
    QString at = InspectedAtOf(Cut(row.DateTime, DateTimeSize));
    // The whole conclusion where the row has one (an import of a longer one), else the column's.
    const QString conclusion = row.ConclusionText.isNull() ? row.Conclusion : row.ConclusionText;
    return {Cut(row.ID, IdSize),
            Cut(row.Number, NumberSize),
            Cut(row.Name, NameSize),
            Cut(row.DateTime, DateTimeSize),
            row.Image.isNull() ? QByteArray("") : row.Image,
            row.Width,
            row.Height,
            row.Step,
            Cut(row.DeviceNumber, DeviceNumberSize),
            Cut(conclusion, ConclusionSize),
            Cut(row.ProbeName, ProbeNameSize),
            Cut(row.SliderNum, SliderNumSize),
            row.RecordKey.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(row.RecordKey),
            QVariant::fromValue<qlonglong>(row.Seq),
            SearchTextOf(Cut(row.Name, NameSize), Cut(row.ProbeName, ProbeNameSize)),
            FoldForSearch(conclusion),
            at.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(at),
            conclusion,
            NullableText(row.ConclusionBy),
            NullableText(row.ConclusionAt)};
}

bool TResultsTable::Append(const TResultRow& row) {
    TRowBatch batch = Appends();
    batch.Add(AppendValues(row));
    return batch.Finish() > 0;
}

TRowBatch TResultsTable::KeyClaims() {
    return TRowBatch(Db, TableName, "WITH Claimed (Seq, RecordKey) AS (VALUES ", "(CAST(? AS BIGINT), ?)",
                     ") UPDATE " + TableName + " SET RecordKey = Claimed.RecordKey FROM Claimed WHERE " +
                         TableName + ".Seq = Claimed.Seq",
                     2, BatchRows);
}

std::vector<QVariant> TResultsTable::ClaimValues(int64_t seq, const QString& key) {
    return {QVariant::fromValue<qlonglong>(seq), key};
}
