#pragma once
// Writes many rows with a few statements: the rows are queued and go to the engine a few hundred
// at a time, as one statement whose row part is repeated ("INSERT ... VALUES (?, ?), (?, ?) ...",
// or a list of values an UPDATE joins), the values always bound. A database across a network then
// costs a round trip per batch, not per row.
//
// The statement is head + the row part repeated with commas between + tail; the row part holds
// the placeholders of one row. Nothing here knows a column: callers name theirs in head and give
// each row's values in the same order, so adding a column changes only the caller's list.
//
// The values are bound through the engine's own client library (SQLite's, libpq) on the handle
// of the Qt connection: Qt SQL keeps a named placeholder for every value it binds and sends a
// server the values written out as text, which costs more than the rows themselves. A server
// works on one batch while the next is gathered; between Add and Finish the connection runs
// nothing but the batches written to it.
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

class QSqlError;

class TRowBatch {
public:
    // Rows per statement when neither the engine's limit on bound values nor the caller asks for
    // fewer: enough that round trips stop mattering, few enough to keep a statement small.
    static constexpr int DefaultRows = 500;
    // A batch is written early once its values hold this many bytes (C-scan images can be large).
    static constexpr qsizetype MaxBytes = 8 << 20;

    // subject names the table in error messages; maxRows <= 0: DefaultRows.
    TRowBatch(QSqlDatabase db, QString subject, QString head, QString row, QString tail, int valuesPerRow,
              int maxRows = 0);
    TRowBatch(TRowBatch&&) noexcept;
    ~TRowBatch();

    // Queues one row (valuesPerRow values, in the order of the row part); writes the batch when it is
    // full. Throws TKestaError when the engine refuses a statement; the rows queued are then dropped.
    void Add(std::vector<QVariant> values);
    // Writes what is still queued and waits until the engine has taken every statement; how many
    // rows it inserted or changed since the last Finish, as it counts them (an insert that skips a
    // conflict does not count the row). A statement the engine refused may only be told here: a
    // transaction must not be committed before Finish has returned.
    int64_t Finish();
    int RowsPerStatement() const { return Rows; }

    // Runs the statements of a batch on one engine.
    class TWriter {
    public:
        virtual ~TWriter() = default;
        // Runs sql with values bound in order; full: the statement is the one of every full batch,
        // worth keeping prepared. Adds to affected the rows inserted or changed by the statements
        // that have ended; false and the engine's error when one was refused. A writer may leave
        // the last statement running while the next batch is gathered: Settle waits for it.
        virtual bool Run(const QString& sql, bool full, const std::vector<QVariant>& values,
                         int64_t& affected, QSqlError& error) = 0;
        virtual bool Settle(int64_t& affected, QSqlError& error) {
            (void)affected;
            (void)error;
            return true;
        }
    };

private:
    QSqlDatabase Db;
    QString Subject, Head, Row, Tail;
    int ValuesPerRow = 0;
    int Rows = 1;
    std::vector<QVariant> Pending;
    qsizetype PendingBytes = 0;
    int64_t Affected = 0;
    std::unique_ptr<TWriter> Writer;
    QString FullSql; // the statement of a full batch, made at the first one

    QString Sql(int rows) const;
    void Write();
};
