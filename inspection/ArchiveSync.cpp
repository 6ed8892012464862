#include "ArchiveSync.h"

#include "ArchiveArea.h"
#include "Cp1251.h"
#include "DeviceCommands.h"
#include "Error.h"
#include "FlawRecord.h"
#include "Items.h"
#include "LittleEndian.h"
#include "ProgramHeader.h"

namespace {

// Areas this short cannot hold an inspection record.
constexpr uint32_t SmallestArea = 20;

QString Text(const std::string& bytes) {
    return QString::fromStdString(DecodeCp1251(bytes));
}

} // namespace

QString InspectionTableName(const TArcDefs& defs, int archive) {
    return QString::fromStdString(defs.Name) + QString::number(defs.ArchiveNumbers[size_t(archive)]);
}

void OpenInspectionTables(TResultsDatabase& db, const std::vector<TArcDefs>& defs) {
    for (const TArcDefs& d : defs)
        for (int j = 0; j < d.ArchiveCount; ++j)
            db.OpenTable(InspectionTableName(d, j));
}

TSyncTable SyncArchiveTable(TResultsTable& table, TArchive& store, TRecordDecoder decoder, uint32_t serial) {
    if (!decoder)
        decoder = DecodeFlawRecord;
    TSyncTable result;
    result.Table = table.Name().toStdString();
    // Another workstation synchronising the same table waits here until this one has committed,
    // and then finds these rows among the keys it reads: the keys, the appended Seq values and
    // the numbering are all taken under the one lock.
    TResultsTransaction transaction(table.Connection(), table.Name());
    TTableKeys keys = table.ReadKeys();
    // Rows the user deleted leave gaps; closing them first lets new rows take their numbers
    // straight away, which ends as numbering everything after the appends would.
    table.Renumber();
    int64_t rows = keys.Rows;
    int64_t seq = keys.LastSeq;
    // The rows go to the engine a batch at a time: a distant server costs a round trip per batch.
    TRowBatch appends = table.Appends();
    TRowBatch claims = table.KeyClaims();
    int64_t queued = 0;
    const QString device = QString::fromStdString(FormatNumber5(serial));
    std::vector<std::string> texts;
    // A record with a damaged item is named and left out; the records after it still go in.
    auto skip = [&](uint32_t r, const TKestaError& e) {
        if (!IsCorruptData(e))
            throw;
        TFlawRecordLabel label = ReadFlawRecordLabel(store, r);
        TSkippedRecord s;
        s.Position = int(r) + 1;
        s.DateTime = label.DateTime;
        s.Name = DecodeCp1251(label.Name);
        s.HasDateTime = label.HasDateTime;
        s.HasName = label.HasName;
        s.Reason = e.Message.Detail;
        result.SkippedRecords.push_back(s);
    };
    for (uint32_t r = 0; r < uint32_t(store.Count()); ++r) {
        texts.clear();
        try {
            decoder(store, r, texts);
        } catch (const TKestaError& e) {
            skip(r, e);
            continue;
        }
        texts.resize(4);
        std::string rawKey = MakeRecordKey(serial, texts[FlawDateTime], texts[FlawName]);
        std::string key = DecodeCp1251(rawKey);
        if (keys.Whole.count(key))
            continue;
        // A row from an older table knows only the first 50 characters of its key.
        auto cut = keys.CutOnly.find(DecodeCp1251(rawKey.substr(0, TResultsTable::IdSize)));
        if (rawKey.size() >= size_t(TResultsTable::IdSize) && cut != keys.CutOnly.end()) {
            claims.Add(TResultsTable::ClaimValues(cut->second, QString::fromStdString(key)));
            keys.CutOnly.erase(cut);
            keys.Whole.insert(key);
            continue;
        }
        TResultRow row;
        uint8_t geometry[TCscanGeometry::ByteSize] = {};
        TByteVec image;
        try {
            store.ReadItem(int(r), ItemCscanGeometry, geometry, sizeof geometry);
            if (store.ReadItemBytes(int(r), ItemCscanImage, image) < 0)
                image.clear();
        } catch (const TKestaError& e) {
            skip(r, e);
            continue;
        }
        TCscanGeometry g = TCscanGeometry::FromBytes(geometry);
        row.Seq = seq + 1;
        row.RecordKey = QString::fromStdString(key);
        row.ID = row.RecordKey;
        row.Number = QString::number(rows + 1);
        row.Name = Text(texts[FlawName]);
        row.DateTime = Text(texts[FlawDateTime]);
        row.Image = QByteArray(reinterpret_cast<const char*>(image.data()), qsizetype(image.size()));
        row.Width = g.Width;
        row.Height = g.Height;
        row.Step = g.Step;
        row.DeviceNumber = device;
        row.Conclusion = QStringLiteral("_");
        row.ProbeName = Text(texts[FlawProbe]);
        row.SliderNum = Text(texts[FlawSlider]);
        keys.Whole.insert(key);
        appends.Add(TResultsTable::AppendValues(row));
        ++queued;
        ++seq;
        ++rows;
    }
    claims.Finish();
    // A writer that does not take the lock (an older workstation) may have stored some of the
    // records meanwhile: the engine skipped those, and only what it stored counts as added. Their
    // places were given out in order, so the numbers then have gaps to close.
    result.Added = appends.Finish();
    if (result.Added < queued) {
        table.Renumber();
        rows = table.RowCount();
    }
    transaction.Commit();
    table.RefreshStatistics(result.Added, rows);
    result.Rows = rows;
    return result;
}

namespace {

// A server that went away in the middle of an archive: say so in words, not as a failed
// statement. The transaction was never committed, so nothing of the archive is stored.
[[noreturn]] void RethrowLost(TResultsDatabase& db, const TKestaError& e) {
    if (db.Settings().IsServer() && !db.Alive())
        throw TKestaError(
            TMessage("IDS_ResultsServerLost", {db.Settings().Where().toStdString()}, e.Message.Detail));
    throw;
}

} // namespace

std::vector<TSyncTable> SyncArchives(TSyncEnv& env) {
    std::vector<TSyncTable> done;
    // A connection lost at an earlier synchronisation (server restarted) is opened anew.
    if (env.Db.Settings().IsServer() && !env.Db.Reconnect())
        throw TKestaError(TMessage("IDS_ResultsServerLost", {env.Db.Settings().Where().toStdString()},
                                   env.Db.Error().toStdString()));
    const int n = env.ProgramView.Count();
    for (int i = 0; i < n; ++i) {
        uint8_t head[TProgramHeader::ByteSize] = {};
        env.ProgramView.ReadItem(i, 0, head, sizeof head);
        uint16_t programId = GetU16(head + 2);
        size_t d = 0;
        while (d < env.Defs.size() && uint16_t(env.Defs[d].ProgramId) != programId)
            ++d;
        if (d < env.Defs.size()) {
            TArcDefs& defs = env.Defs[d];
            for (int j = 0; j < defs.ArchiveCount; ++j) {
                QString name = InspectionTableName(defs, j);
                TResultsTable* table = env.Db.Table(name);
                if (!table)
                    table = &env.Db.OpenTable(name);
                TSyncTable outcome;
                outcome.Table = name.toStdString();
                outcome.Program = defs.Name;
                outcome.Archive = defs.ArchiveNumbers[size_t(j)];
                if (!table->Writable()) {
                    outcome.Skipped = true;
                    outcome.Problem = TMessage("IDS_ResultsTableUnavailable", {outcome.Table},
                                               table->Problem().toStdString());
                    env.Prompter.ShowError(outcome.Problem);
                    done.push_back(outcome);
                    continue;
                }
                TRAMFlash& image = defs.Images[size_t(j)];
                LoadArchiveArea(env.Usb, programId, uint16_t(defs.ArchiveNumbers[size_t(j)]), image,
                                env.Memory1Size,
                                [&](int32_t percent) { env.Prompter.SetItemProgress(percent); });
                auto store = std::make_unique<TArchive>(0, int32_t(image.Image.size()), image);
                // A chain that cannot be walked stops this archive only, with nothing of it
                // stored; the store stays empty rather than over the previous image.
                try {
                    if (image.Image.size() >= SmallestArea)
                        store->Load();
                } catch (const TKestaError& e) {
                    if (!IsCorruptData(e))
                        throw;
                    outcome.Skipped = true;
                    outcome.Problem = e.Message;
                    outcome.Problem.Detail = outcome.Table + ": " + outcome.Problem.Detail;
                }
                defs.Stores[size_t(j)] = std::move(store);
                if (outcome.Skipped) {
                    env.Prompter.ShowError(outcome.Problem);
                    done.push_back(outcome);
                    continue;
                }
                try {
                    TSyncTable filled = SyncArchiveTable(*table, *defs.Stores[size_t(j)],
                                                         defs.Decoders[size_t(j)], env.DeviceSerial);
                    filled.Program = outcome.Program;
                    filled.Archive = outcome.Archive;
                    done.push_back(filled);
                } catch (const TKestaError& e) {
                    RethrowLost(env.Db, e);
                }
            }
        }
        env.Prompter.SetTotalProgress(n >= 2 ? (i + 1) * 100 / n : 100);
        env.Prompter.Pump();
    }
    return done;
}

bool RunArchiveSync(TSyncEnv& env, std::vector<TSyncTable>& done) {
    TExchangeBracket bracket(env.Usb);
    if (!env.Prompter.AskOkCancel(TMessage("IDS_NeedSyncData")))
        return false;
    env.Prompter.SetItemProgress(0);
    env.Prompter.SetTotalProgress(0);
    env.Prompter.RunArchiveLoad(TMessage("IDS_SyncInProgress"), [&] { done = SyncArchives(env); });
    return true;
}
