#include "ParadoxImport.h"

#include "FlawRecord.h"
#include "ParadoxTable.h"
#include "ResultsDatabase.h"

#include <QHash>

#include <unordered_set>

namespace {

bool Concluded(const QString& conclusion) {
    QString c = conclusion.trimmed();
    return !c.isEmpty() && c != "_";
}

// The key synchronisation gives the record: "%05d_%s_%s" of the device number, date and name.
QString MadeKey(const TResultRow& row) {
    bool number = false;
    const qlonglong serial = row.DeviceNumber.trimmed().toLongLong(&number);
    const QString device = number ? QString::fromStdString(FormatNumber5(serial)) : row.DeviceNumber;
    return device + "_" + row.DateTime + "_" + row.Name;
}

} // namespace

TParadoxImport ImportParadoxTable(const std::string& path, TResultsTable& table) {
    TParadoxRows read = ReadParadoxRows(LoadParadoxFiles(path));
    TParadoxImport result;
    result.Read = int64_t(read.Rows.size());
    result.Warnings = std::move(read.Warnings);

    std::vector<TResultRow> rows;
    QHash<QString, size_t> byId;
    int64_t unkeyed = 0, repeats = 0;
    for (TResultRow& row : read.Rows) {
        if (row.ID.isEmpty()) {
            if (row.DateTime.isEmpty() && row.Name.isEmpty()) {
                ++unkeyed;
                continue;
            }
            // The ID column holds 50 characters; a longer key is kept as a cut one.
            row.ID = MadeKey(row).left(TResultsTable::IdSize);
        }
        auto known = byId.constFind(row.ID);
        if (known == byId.constEnd()) {
            byId.insert(row.ID, rows.size());
            rows.push_back(std::move(row));
            continue;
        }
        ++repeats;
        if (Concluded(row.Conclusion))
            rows[*known].Conclusion = row.Conclusion;
    }
    if (repeats > 0)
        result.Warnings.push_back(TMessage("IDS_ParadoxRepeatedIds", {path, std::to_string(repeats)}));
    if (unkeyed > 0)
        result.Warnings.push_back(TMessage("IDS_ParadoxRowsWithoutKey", {path, std::to_string(unkeyed)}));
    TResultsTransaction transaction(table.Connection(), table.Name());
    TTableKeys keys = table.ReadKeys();
    table.Renumber();
    // IDs of 50 characters may have been cut: they match any key that begins with them.
    std::unordered_set<std::string> cutKeys;
    for (const std::string& k : keys.Whole)
        cutKeys.insert(QString::fromStdString(k).left(TResultsTable::IdSize).toStdString());
    int64_t n = keys.Rows, seq = keys.LastSeq, queued = 0;
    TRowBatch appends = table.Appends();
    for (TResultRow& row : rows) {
        std::string id = row.ID.toStdString();
        bool whole = row.ID.size() < TResultsTable::IdSize;
        bool present = keys.Whole.count(id) || keys.CutOnly.count(id) || (!whole && cutKeys.count(id));
        if (present)
            continue;
        row.RecordKey = whole ? row.ID : QString();
        row.Seq = seq + 1;
        row.Number = QString::number(n + 1);
        appends.Add(TResultsTable::AppendValues(row));
        ++queued;
        ++seq;
        ++n;
        if (whole)
            keys.Whole.insert(id);
        else
            keys.CutOnly.emplace(id, row.Seq);
    }
    // Rows another writer stored meanwhile were skipped by the engine: not added, and their
    // places closed up.
    result.Added = appends.Finish();
    if (result.Added < queued)
        table.Renumber();
    transaction.Commit();
    table.RefreshStatistics(result.Added, n);
    return result;
}
