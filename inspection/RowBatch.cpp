#include "RowBatch.h"

#include "ResultsEngine.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace {

// A file answers in-process: batches there save the work of a statement, not round trips. Binding
// grows with the square of a statement's values (each placeholder is looked up in a list as long
// as the statement), so statements on a file stay at about a thousand values.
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

} // namespace

TRowBatch::TRowBatch(QSqlDatabase db, QString subject, QString head, QString row, QString tail,
                     int valuesPerRow, int maxRows)
    : Db(std::move(db)), Subject(std::move(subject)), Head(std::move(head)), Row(std::move(row)),
      Tail(std::move(tail)), ValuesPerRow(std::max(1, valuesPerRow)) {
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
    std::unique_ptr<QSqlQuery> once;
    QSqlQuery* q = nullptr;
    if (rows == Rows && Full) {
        q = Full.get();
    } else {
        auto prepared = std::make_unique<QSqlQuery>(Db);
        prepared->setForwardOnly(true);
        if (!prepared->prepare(Sql(rows)))
            ThrowResultsError(Db, Subject, QString(), prepared->lastError());
        q = prepared.get();
        (rows == Rows ? Full : once) = std::move(prepared);
    }
    for (size_t i = 0; i < values.size(); ++i)
        q->bindValue(int(i), values[i]);
    if (!q->exec())
        ThrowResultsError(Db, Subject, QString(), q->lastError());
    Affected += std::max(0, q->numRowsAffected());
}
