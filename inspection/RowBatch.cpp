#include "RowBatch.h"

#include "ResultsEngine.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <unordered_map>

namespace {

// A file answers in-process: batches there save the work of a statement, not round trips, and a
// thousand values a statement is where that work stops mattering.
constexpr int FileValuesPerStatement = 1000;

qsizetype BytesOf(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        return v.toByteArray().size();
    case QMetaType::QString:
        return v.toString().size() * 2;
    default:
        return 8;
    }
}

// A NULL for the engine, as Qt SQL binds one: an empty variant, or a null text or byte array
// (an empty one is a value).
bool IsNullValue(const QVariant& v) {
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(v.constData())->isNull();
    default:
        return false;
    }
}

bool IsWholeNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

bool IsFraction(const QVariant& v) {
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// The library handle behind a Qt connection, when the driver gives one by one of these type names.
template <class T> T* HandleOf(const QSqlDatabase& db, std::initializer_list<const char*> typeNames) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid())
        return nullptr;
    for (const char* name : typeNames)
        if (qstrcmp(handle.typeName(), name) == 0)
            return *static_cast<T* const*>(handle.constData());
    return nullptr;
}

// The engines' client libraries as Qt's drivers loaded them. They are looked up among the libraries
// the process has loaded, never loaded anew: the handle a driver gives and the functions called on
// it come from one copy, and a program that never opens a server never loads the server's client
// (with the security libraries it brings). Missing: the batches go through Qt SQL.
#define KESTA_SQLITE_CALLS(X)                                                                                \
    X(sqlite3_prepare_v3)                                                                                    \
    X(sqlite3_finalize)                                                                                      \
    X(sqlite3_bind_null)                                                                                     \
    X(sqlite3_bind_blob64)                                                                                   \
    X(sqlite3_bind_int64)                                                                                    \
    X(sqlite3_bind_double)                                                                                   \
    X(sqlite3_bind_text16)                                                                                   \
    X(sqlite3_step)                                                                                          \
    X(sqlite3_reset)                                                                                         \
    X(sqlite3_clear_bindings)                                                                                \
    X(sqlite3_changes)                                                                                       \
    X(sqlite3_errmsg)                                                                                        \
    X(sqlite3_extended_errcode)
#define KESTA_PQ_CALLS(X)                                                                                    \
    X(PQprepare)                                                                                             \
    X(PQsendQueryPrepared)                                                                                   \
    X(PQsendQueryParams)                                                                                     \
    X(PQgetResult)                                                                                           \
    X(PQresultStatus)                                                                                        \
    X(PQcmdTuples)                                                                                           \
    X(PQclear)                                                                                               \
    X(PQexec)                                                                                                \
    X(PQtransactionStatus)                                                                                   \
    X(PQresultErrorField)                                                                                    \
    X(PQresultErrorMessage)                                                                                  \
    X(PQerrorMessage)
#define KESTA_DECLARE(f) decltype(&::f) f = nullptr;
#define KESTA_FIND(f) &&FindCall(library, #f, f)

template <class F> bool FindCall(void* library, const char* name, F& f) {
    f = reinterpret_cast<F>(dlsym(library, name));
    return f != nullptr;
}

struct TSqliteCalls {
    KESTA_SQLITE_CALLS(KESTA_DECLARE)
    bool Find(void* library) { return library KESTA_SQLITE_CALLS(KESTA_FIND); }
};

struct TPqCalls {
    KESTA_PQ_CALLS(KESTA_DECLARE)
    bool Find(void* library) { return library KESTA_PQ_CALLS(KESTA_FIND); }
};

#undef KESTA_FIND
#undef KESTA_DECLARE

// The calls of a library already loaded under soname; null when it is not, or lacks one of them.
template <class TCalls> const TCalls* LoadedCalls(const char* soname) {
    static const std::unique_ptr<TCalls> calls = [&] {
        auto found = std::make_unique<TCalls>();
        // Kept open for the life of the process, as the driver keeps it.
        return found->Find(dlopen(soname, RTLD_NOW | RTLD_NOLOAD)) ? std::move(found) : nullptr;
    }();
    return calls.get();
}

// SQLite: the full batch's statement is prepared once and bound value by value in place.
class TSqliteWriter final : public TRowBatch::TWriter {
public:
    TSqliteWriter(const TSqliteCalls& lib, sqlite3* db) : Lib(lib), Db(db) {}
    ~TSqliteWriter() override { Lib.sqlite3_finalize(Kept); }

    bool Run(const QString& sql, bool full, const std::vector<QVariant>& values, int64_t& affected,
             QSqlError& error) override {
        sqlite3_stmt* once = nullptr;
        sqlite3_stmt* s = full ? Kept : nullptr;
        if (!s) {
            const QByteArray text = sql.toUtf8();
            if (Lib.sqlite3_prepare_v3(Db, text.constData(), int(text.size()),
                                       full ? SQLITE_PREPARE_PERSISTENT : 0, &s, nullptr) != SQLITE_OK) {
                error = Error();
                Lib.sqlite3_finalize(s);
                return false;
            }
            (full ? Kept : once) = s;
        }
        // Texts that are not strings already (a date, say) live until the statement has run.
        std::vector<QString> converted;
        bool ok = true;
        for (size_t i = 0; ok && i < values.size(); ++i)
            ok = Bind(s, int(i) + 1, values[i], converted) == SQLITE_OK;
        if (ok)
            ok = Lib.sqlite3_step(s) == SQLITE_DONE;
        if (!ok)
            error = Error();
        else
            affected += Lib.sqlite3_changes(Db);
        Lib.sqlite3_reset(s);
        Lib.sqlite3_clear_bindings(s);
        Lib.sqlite3_finalize(once);
        return ok;
    }

private:
    const TSqliteCalls& Lib;
    sqlite3* Db;
    sqlite3_stmt* Kept = nullptr;

    // Bound as Qt's SQLite driver binds them: texts as UTF-16, bytes as a blob, numbers as such.
    int Bind(sqlite3_stmt* s, int at, const QVariant& v, std::vector<QString>& converted) const {
        if (IsNullValue(v))
            return Lib.sqlite3_bind_null(s, at);
        if (v.typeId() == QMetaType::QByteArray) {
            const QByteArray& b = *static_cast<const QByteArray*>(v.constData());
            return Lib.sqlite3_bind_blob64(s, at, b.constData(), sqlite3_uint64(b.size()), SQLITE_STATIC);
        }
        if (IsWholeNumber(v))
            return Lib.sqlite3_bind_int64(s, at, v.toLongLong());
        if (IsFraction(v))
            return Lib.sqlite3_bind_double(s, at, v.toDouble());
        const QString* text = static_cast<const QString*>(v.constData());
        if (v.typeId() != QMetaType::QString) {
            converted.push_back(v.toString());
            text = &converted.back();
        }
        return Lib.sqlite3_bind_text16(s, at, text->utf16(), int(text->size() * 2),
                                       v.typeId() == QMetaType::QString ? SQLITE_STATIC : SQLITE_TRANSIENT);
    }

    // The engine's words and its code, which tells a lock held elsewhere from other refusals.
    QSqlError Error() const {
        return QSqlError(QStringLiteral("the statement was refused"),
                         QString::fromUtf8(Lib.sqlite3_errmsg(Db)), QSqlError::StatementError,
                         QString::number(Lib.sqlite3_extended_errcode(Db)));
    }
};

// A server: the statement goes with its values in one message, the values in the server's own
// form (bytes as bytes, texts in UTF-8, which Qt sets as the connection's encoding). The answer is
// read only when the next statement is due, so the server stores one batch while the next is
// gathered, and a distant server's round trips overlap that work too.
class TPostgresWriter final : public TRowBatch::TWriter {
public:
    TPostgresWriter(const TPqCalls& lib, PGconn* conn) : Lib(lib), Conn(conn) {}
    ~TPostgresWriter() override {
        // A statement still running (only after a failure elsewhere: Finish reads every answer)
        // is read, so that the connection is free for the rollback.
        Drain();
        TakeConnection();
        // A transaction that failed refuses every statement until it ends; the prepared one then
        // stays until the connection closes.
        if (!Kept.isEmpty() && Lib.PQtransactionStatus(Conn) != PQTRANS_INERROR)
            Lib.PQclear(Lib.PQexec(Conn, "DEALLOCATE " + Kept));
    }

    bool Run(const QString& sql, bool full, const std::vector<QVariant>& values, int64_t& affected,
             QSqlError& error) override {
        TakeConnection();
        if (!Collect(affected, error))
            return false;
        const size_t n = values.size();
        // Types the server is told; 0 leaves it to take the column's.
        constexpr Oid Bytea = 17;
        std::vector<Oid> types(n, 0);
        std::vector<const char*> data(n, nullptr);
        std::vector<int> lengths(n, 0), formats(n, 0);
        std::vector<QByteArray> texts;
        texts.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            const QVariant& v = values[i];
            if (IsNullValue(v))
                continue;
            if (v.typeId() == QMetaType::QByteArray) {
                const QByteArray& b = *static_cast<const QByteArray*>(v.constData());
                types[i] = Bytea;
                formats[i] = 1;
                data[i] = b.constData();
                lengths[i] = int(b.size());
                continue;
            }
            if (IsWholeNumber(v))
                texts.push_back(QByteArray::number(v.toLongLong()));
            else if (IsFraction(v))
                texts.push_back(QByteArray::number(v.toDouble(), 'g', 17));
            else
                texts.push_back(v.toString().toUtf8());
            data[i] = texts.back().constData();
        }
        // The statement of the full batches is parsed and planned once; parsing and planning a
        // statement of thousands of values costs the server as much as storing its rows.
        if (full && Kept.isEmpty()) {
            static int made = 0;
            const QByteArray name = "kesta_rows_" + QByteArray::number(++made);
            PGresult* r =
                Lib.PQprepare(Conn, name.constData(), Numbered(sql).constData(), int(n), types.data());
            const bool ok = r && Lib.PQresultStatus(r) == PGRES_COMMAND_OK;
            if (!ok)
                error = Error(r);
            Lib.PQclear(r);
            if (!ok)
                return false;
            Kept = name;
        }
        // The values are copied into the message before the call returns.
        const int sent = full ? Lib.PQsendQueryPrepared(Conn, Kept.constData(), int(n), data.data(),
                                                        lengths.data(), formats.data(), 0)
                              : Lib.PQsendQueryParams(Conn, Numbered(sql).constData(), int(n), types.data(),
                                                      data.data(), lengths.data(), formats.data(), 0);
        if (!sent) {
            error = Error(nullptr);
            return false;
        }
        Running()[Conn] = this;
        return true;
    }

    bool Settle(int64_t& affected, QSqlError& error) override { return Collect(affected, error); }

private:
    const TPqCalls& Lib;
    PGconn* Conn;
    // The name of the full batches' statement once prepared.
    QByteArray Kept;
    // What was collected for this writer while another batch needed the connection.
    int64_t Held = 0;
    QSqlError HeldError;

    // The batch whose statement each connection is running (a connection belongs to one thread).
    static std::unordered_map<PGconn*, TPostgresWriter*>& Running() {
        thread_local std::unordered_map<PGconn*, TPostgresWriter*> running;
        return running;
    }

    // The connection takes one statement at a time: another batch's on it (keys claimed between
    // appends) is read first, and its answer kept for that batch to tell.
    void TakeConnection() {
        if (auto it = Running().find(Conn); it != Running().end() && it->second != this)
            it->second->Drain();
    }

    // Reads the answer of this batch's statement if it is the one running, and keeps it.
    void Drain() {
        auto it = Running().find(Conn);
        if (it == Running().end() || it->second != this)
            return;
        Running().erase(it);
        while (PGresult* r = Lib.PQgetResult(Conn)) {
            const ExecStatusType status = Lib.PQresultStatus(r);
            if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
                Held += std::strtoll(Lib.PQcmdTuples(r), nullptr, 10);
            else if (!HeldError.isValid())
                HeldError = Error(r);
            Lib.PQclear(r);
        }
    }

    // Hands over what the statements that ended did; false when one was refused.
    bool Collect(int64_t& affected, QSqlError& error) {
        Drain();
        affected += Held;
        Held = 0;
        if (!HeldError.isValid())
            return true;
        error = HeldError;
        HeldError = QSqlError();
        return false;
    }

    QSqlError Error(const PGresult* r) const {
        const char* state = r ? Lib.PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        const char* words = r ? Lib.PQresultErrorMessage(r) : Lib.PQerrorMessage(Conn);
        return QSqlError(QStringLiteral("the statement was refused"), QString::fromUtf8(words).trimmed(),
                         QSqlError::StatementError, QString::fromLatin1(state ? state : ""));
    }

    // The server numbers its placeholders: each ? outside a quoted text becomes $1, $2, ...
    static QByteArray Numbered(const QString& sql) {
        const QByteArray in = sql.toUtf8();
        QByteArray out;
        out.reserve(in.size() + in.size() / 2);
        int next = 0;
        bool quoted = false;
        for (char c : in) {
            if (c == '\'')
                quoted = !quoted;
            if (c == '?' && !quoted) {
                out += '$';
                out += QByteArray::number(++next);
            } else {
                out += c;
            }
        }
        return out;
    }
};

// A driver whose handle is not known: through Qt SQL, slower but the same rows.
class TQtWriter final : public TRowBatch::TWriter {
public:
    explicit TQtWriter(QSqlDatabase db) : Db(std::move(db)) {}

    bool Run(const QString& sql, bool full, const std::vector<QVariant>& values, int64_t& affected,
             QSqlError& error) override {
        std::unique_ptr<QSqlQuery> once;
        QSqlQuery* q = full ? Kept.get() : nullptr;
        if (!q) {
            auto prepared = std::make_unique<QSqlQuery>(Db);
            prepared->setForwardOnly(true);
            if (!prepared->prepare(sql)) {
                error = prepared->lastError();
                return false;
            }
            q = prepared.get();
            (full ? Kept : once) = std::move(prepared);
        }
        for (size_t i = 0; i < values.size(); ++i)
            q->bindValue(int(i), values[i]);
        if (!q->exec()) {
            error = q->lastError();
            return false;
        }
        affected += std::max(0, q->numRowsAffected());
        return true;
    }

private:
    QSqlDatabase Db;
    std::unique_ptr<QSqlQuery> Kept;
};

std::unique_ptr<TRowBatch::TWriter> WriterFor(const QSqlDatabase& db) {
    if (auto* file = HandleOf<sqlite3>(db, {"sqlite3*"}))
        if (const TSqliteCalls* lib = LoadedCalls<TSqliteCalls>("libsqlite3.so.0"))
            return std::make_unique<TSqliteWriter>(*lib, file);
    // Qt 6.4's driver names libpq's connection by the structure the type stands for.
    if (auto* server = HandleOf<PGconn>(db, {"pg_conn*", "PGconn*"}))
        if (const TPqCalls* lib = LoadedCalls<TPqCalls>("libpq.so.5"))
            return std::make_unique<TPostgresWriter>(*lib, server);
    return std::make_unique<TQtWriter>(db);
}

} // namespace

TRowBatch::TRowBatch(QSqlDatabase db, QString subject, QString head, QString row, QString tail,
                     int valuesPerRow, int maxRows)
    : Db(std::move(db)), Subject(std::move(subject)), Head(std::move(head)), Row(std::move(row)),
      Tail(std::move(tail)), ValuesPerRow(std::max(1, valuesPerRow)), Writer(WriterFor(Db)) {
    const int wanted = maxRows > 0 ? maxRows : DefaultRows;
    int values = BoundValueLimit(Db);
    if (EngineOf(Db) == TResultsEngine::Sqlite)
        values = std::min(values, FileValuesPerStatement);
    Rows = std::max(1, std::min(wanted, values / ValuesPerRow));
    Pending.reserve(size_t(Rows) * size_t(ValuesPerRow));
}

TRowBatch::TRowBatch(TRowBatch&&) noexcept = default;
TRowBatch::~TRowBatch() = default;

QString TRowBatch::Sql(int rows) const {
    QString sql = Head;
    sql.reserve(Head.size() + rows * (Row.size() + 2) + Tail.size());
    for (int i = 0; i < rows; ++i) {
        if (i > 0)
            sql += QStringLiteral(", ");
        sql += Row;
    }
    return sql + Tail;
}

void TRowBatch::Add(std::vector<QVariant> values) {
    for (QVariant& v : values) {
        PendingBytes += BytesOf(v);
        Pending.push_back(std::move(v));
    }
    if (Pending.size() >= size_t(Rows) * size_t(ValuesPerRow) || PendingBytes >= MaxBytes)
        Write();
}

int64_t TRowBatch::Finish() {
    Write();
    int64_t affected = 0;
    QSqlError error;
    if (!Writer->Settle(affected, error))
        ThrowResultsError(Db, Subject, QString(), error);
    Affected += std::max<int64_t>(0, affected);
    int64_t n = Affected;
    Affected = 0;
    return n;
}

void TRowBatch::Write() {
    // Taken out first: a refused statement must not leave its rows to go out with the next one.
    std::vector<QVariant> values;
    values.swap(Pending);
    Pending.reserve(size_t(Rows) * size_t(ValuesPerRow));
    PendingBytes = 0;
    const int rows = int(values.size() / size_t(ValuesPerRow));
    if (rows == 0)
        return;
    const bool full = rows == Rows;
    if (full && FullSql.isEmpty())
        FullSql = Sql(Rows);
    int64_t affected = 0;
    QSqlError error;
    if (!Writer->Run(full ? FullSql : Sql(rows), full, values, affected, error))
        ThrowResultsError(Db, Subject, QString(), error);
    Affected += std::max<int64_t>(0, affected);
}
