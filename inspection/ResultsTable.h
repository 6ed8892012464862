#pragma once
// One inspection results table: twelve columns in a fixed order (ID, Number, Name, DateTime,
// Image, Width, Height, Step, DeviceNumber, Conclusion, ProbeName, SliderNum), text cut to each
// column's size, then two of our own: RecordKey, the record key whole (the ID column holds only
// its first 50 characters, so long-named records would not be recognised by it), and Seq, the
// order in which rows were appended. Both carry unique indexes.
//
// Schema versions: 1 the first ten columns; 2 with ProbeName and SliderNum; 3 with RecordKey, Seq
// and the indexes; 4 with what finding rows needs: SearchText (Name and ProbeName case-folded),
// ConclusionFolded and InspectedAt (DateTime as yyyy-MM-dd hh:mm:ss, NULL when not a real date),
// all written with the row, and indexes on InspectedAt and DeviceNumber; 5 with the conclusion
// whole: ConclusionText (any length, several lines), ConclusionBy and ConclusionAt (who saved it
// and when, UTC as yyyy-MM-ddThh:mm:ssZ), ConclusionRev (how many saves it has had) and the
// Replaced columns (a conclusion that a save replaced without its writer having seen it).
//
// Conclusion itself stays the 50-character column it always was and holds the first 50
// characters of ConclusionText: the grid, the CSV and whatever else reads the table by its
// original columns (an older workstation opening it read-only) keep finding a conclusion there.
// Widening it instead would change a column other programs know by its size, and would need a
// rebuild of every SQLite table, where a new column needs only ALTER TABLE ADD.
//
// Two workstations saving the same row's conclusion: the later save wins, and nothing is lost
// unseen. Each save bumps ConclusionRev; a save made over a revision its writer had not read keeps
// what it replaced in the Replaced columns, and the earlier writer's workstation finds its own
// revision gone at the next reading (TConclusionWatch).
//
// The texts are folded here rather than by the engine: SQLite's LOWER, UPPER and LIKE fold only
// ASCII letters, so "ЗАМЕЧАНИЕ" would never meet "замечание", and a function registered with
// SQLite would exist only in our own connections (another program's queries or the sqlite3 shell
// would fail on it). A stored column gives both engines the same answer from one statement.
#include "Message.h"
#include "ResultsFilter.h"
#include "RowBatch.h"

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QSqlQuery;

enum class TTableState { Ready, ReadOnly, Unavailable };

struct TResultRow {
    int64_t Seq = 0;
    QString RecordKey; // empty for rows whose whole key was never known (older tables, imports)
    QString ID;
    QString Number;
    QString Name;
    QString DateTime;
    QByteArray Image;
    int Width = 0;
    int Height = 0;
    int Step = 0;
    QString DeviceNumber;
    QString Conclusion;
    QString ProbeName;
    QString SliderNum;
    // The conclusion whole (Conclusion above holds its first 50 characters); as read, never null.
    QString ConclusionText;
    // Who saved the conclusion and when (UTC, yyyy-MM-ddThh:mm:ssZ); empty when not known (a row
    // concluded by an older workstation, or never concluded).
    QString ConclusionBy;
    QString ConclusionAt;
    // Saves of the conclusion so far.
    int64_t ConclusionRev = 0;
    // The conclusion the last save replaced without its writer having read it; empty otherwise.
    QString ReplacedText;
    QString ReplacedBy;
    QString ReplacedAt;
};

// One save of a conclusion.
struct TConclusionWrite {
    // The revision the writer read the conclusion at: a save over any other keeps what it
    // replaces. AnyRevision: the writer replaces whatever is there knowingly (kestactl conclude).
    static constexpr int64_t AnyRevision = -1;

    QString Text;
    QString Writer;
    QDateTime At; // when; the current time when null
    int64_t Basis = AnyRevision;
};

// What a save left in the row.
struct TConclusionSaved {
    int64_t Seq = 0;
    int64_t Rev = 0;
    QString By;
    QString At;
    QString ReplacedText;
    QString ReplacedBy;
    QString ReplacedAt;
};

// The keys a table holds, for recognising records already there with one read of the table.
struct TTableKeys {
    std::unordered_set<std::string> Whole;
    // Rows known only by their ID (cut to 50 characters): ID -> Seq.
    std::unordered_map<std::string, int64_t> CutOnly;
    int64_t Rows = 0;
    int64_t LastSeq = 0;
};

class TResultsTable {
public:
    static constexpr int SchemaVersion = 5;
    static constexpr int IdSize = 50, NumberSize = 6, NameSize = 32, DateTimeSize = 20, DeviceNumberSize = 5,
                         ConclusionSize = 50, ProbeNameSize = 50, SliderNumSize = 50;
    // The twelve columns in their order.
    static const std::vector<QString>& Columns();

    TResultsTable(QSqlDatabase db, QString name, QString blobType);
    ~TResultsTable();

    const QString& Name() const { return TableName; }
    QSqlDatabase Connection() const { return Db; }
    TTableState State() const { return CurrentState; }
    bool Writable() const { return CurrentState == TTableState::Ready; }
    // Why the table is read-only or unavailable, in the engine's words.
    const QString& Problem() const { return ProblemText; }
    // The same for the user, where there is a message of its own (a lock held by another program,
    // a database that cannot be written, a failed statement); an empty Id otherwise.
    const TMessage& ProblemMessage() const { return Trouble; }

    // A reader's table is only read: never made, brought up to date or written, so a reader
    // never asks for the writer's lock. One not made yet reads as empty.
    void SetReader(bool reader) { ReaderOnly = reader; }
    // Creates, migrates or refuses the table; sets the state. Never drops a table it cannot read.
    // A table whose database cannot be written is read-only from the start.
    void Open();
    // Marks the table unavailable without touching it (its database could not be opened).
    void Refuse(const QString& why, const TMessage& message = TMessage()) {
        CurrentState = TTableState::Unavailable;
        ProblemText = why;
        Trouble = message;
    }

    int64_t RowCount();
    // In table order; Image only when asked for.
    std::vector<TResultRow> Rows(bool withImages = true);
    // The rows the filter lets through, in the sort's order (table order for ties and without a
    // column), each handed to visit as it is read, so that a whole table never has to be held;
    // at most limit rows when limit >= 0. Throws TKestaError when the engine refuses or the
    // filter needs columns the table does not have yet.
    void VisitRows(const TResultsFilter& filter, const TResultsSort& sort, bool withImages,
                   const std::function<void(const TResultRow&)>& visit, int64_t limit = -1);
    std::vector<TResultRow> FindRows(const TResultsFilter& filter, const TResultsSort& sort,
                                     bool withImages = false, int64_t limit = -1);
    // How many rows the filter lets through.
    int64_t CountRows(const TResultsFilter& filter);
    // After added of its rows came in at once: has the engine measure the table anew (ANALYZE)
    // when they are a tenth of it or more, as either engine's planner picks its index by what it
    // knows of the rows (a date filter would take the device's index). Only speed depends on it,
    // and a server may leave it to the table's owner: false when not measured, never a failure.
    bool RefreshStatistics(int64_t added, int64_t rows);
    // The C-scan bytes of one row; empty when the row has gone.
    QByteArray Image(int64_t seq);
    // Saves a conclusion with its writer and time in one statement, so that two workstations
    // saving the same row at once both count: the later one wins, and the earlier one is kept
    // in the Replaced columns when the later writer had not read it. Throws TKestaError when the
    // table refuses; false when no row has that Number (or Seq). saved, when given, receives
    // what the row holds afterwards.
    bool SetConclusion(const QString& number, const TConclusionWrite& write,
                       TConclusionSaved* saved = nullptr);
    bool SetConclusionBySeq(int64_t seq, const TConclusionWrite& write, TConclusionSaved* saved = nullptr);
    // The same without a writer to name (tests, tools): recorded as saved by nobody known.
    bool SetConclusion(const QString& number, const QString& text) {
        return SetConclusion(number, TConclusionWrite{text, {}, {}, TConclusionWrite::AnyRevision});
    }
    bool SetConclusionBySeq(int64_t seq, const QString& text) {
        return SetConclusionBySeq(seq, TConclusionWrite{text, {}, {}, TConclusionWrite::AnyRevision});
    }
    // A time as ConclusionAt keeps it, and back (null for an empty or damaged text).
    static QString StoredTime(const QDateTime& when);
    static QDateTime StoredTime(const QString& text);
    bool DeleteRow(const QString& number);
    bool DeleteRowBySeq(int64_t seq);

    // For the synchronisation and imports, inside a transaction the caller holds.
    TTableKeys ReadKeys();
    // Gives every row its place in table order as Number 1, 2, ...; one statement, which writes
    // only rows whose Number is off.
    void Renumber();
    // Appends rows in batches: Add(AppendValues(row)) for each, then Finish(), which says how many
    // the engine stored. Texts are cut to their columns here. Every row.Seq must be above every
    // Seq held. A row whose RecordKey the table holds already is skipped by the engine itself (the
    // unique key decides, not an earlier look-up) and not counted.
    TRowBatch Appends();
    static std::vector<QVariant> AppendValues(const TResultRow& row);
    // One row the same way: false when the engine skipped it.
    bool Append(const TResultRow& row);
    // Gives rows known only by their cut ID their whole keys, in batches: Add(ClaimValues(seq,
    // key)) for each, then Finish().
    TRowBatch KeyClaims();
    static std::vector<QVariant> ClaimValues(int64_t seq, const QString& key);
    // At most this many rows in one statement of the batches above (0: as many as suits the
    // engine). Lets the edges of a batch be reached with a handful of rows.
    void SetBatchRows(int rows) { BatchRows = rows; }

    // Text cut to n characters.
    static QString Cut(const QString& text, int n);

private:
    QSqlDatabase Db;
    QString TableName;
    QString Blob;
    TTableState CurrentState = TTableState::Unavailable;
    QString ProblemText;
    TMessage Trouble;
    bool ReaderOnly = false;
    bool SchemaKept = true;        // the database has its KestaSchema table
    bool Missing = false;          // a reader's table that was never made
    bool FindColumns = true;       // false for a reader's table of version 3, read as it is
    bool ConclusionColumns = true; // false for a reader's table of version 3 or 4
    int BatchRows = 0;

    int StoredVersion(bool& known);
    void StoreVersion(int version);
    void Create();
    // Creates or migrates the table under the schema lock, looking again once the lock is held:
    // another workstation may have done it meanwhile.
    void ChangeSchema();
    int VersionOnDisk();
    // ALTER TABLE ADD for each (column, type) the table does not have yet.
    void AddMissingColumns(std::initializer_list<std::pair<QString, QString>> wanted);
    void AddProbeAndSlider();
    void RebuildWithKeys();
    void AddFindColumns();
    // Fills the version 4 columns of every row from the row's own texts.
    void FillFindColumns();
    void AddConclusionColumns();
    // The columns a row is read with, in RowAt's order; NULL for those the table has not got.
    QString RowColumns(bool withImages) const;
    bool SaveConclusion(const QString& keyColumn, const QVariant& key, const TConclusionWrite& write,
                        TConclusionSaved* saved);
    // The WHERE clause of a filter (empty for none) with its values to bind, in order.
    // also: one more term of our own, ANDed with the filter's.
    QString Where(const TResultsFilter& filter, std::vector<QVariant>& values,
                  const QString& also = {}) const;
    QString OrderBy(const TResultsSort& sort) const;
    // One SELECT of the rows the filter and also let through, in orderBy's order.
    void SelectRows(const TResultsFilter& filter, const QString& also, const QString& orderBy,
                    bool withImages, const std::function<void(const TResultRow&)>& visit, int64_t limit);
    void MakeIndexes(const QString& table);
    void MakeFindIndexes();
    QString CreateSql(const QString& table) const;
    bool Exists();
    void ReadOnlyBecause(const TMessage& why);
    bool ChangeRows(const QString& sql, const QVariant& value, const QVariant& key);
};

// Runs the prepared query; throws TKestaError (IDS_ResultsDbError) with the engine's text when it
// fails.
void ExecResults(QSqlQuery& query, const QString& what);
