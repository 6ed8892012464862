/*
 * Copies chosen records of memory 1 into a backup file, reads such a file back into write streams,
 * and writes back the records the store lacks. In the file, each record's bytes as the store held
 * them come back to back, ended by a four-byte 0xFFFFFFFF mark. Each record begins with its own
 * 32-bit length, which LoadRecordBackup uses to split the file. RestoreRecordBackup loads the file
 * and keeps only the records MissingRecords finds missing. It then checks the tail space and opens
 * a TJournalScope from RestoreJournal before the first Add, marking it complete after Commit.
 */
#include "RecordBackup.h"

#include "Archive.h"
#include "ArchiveHeader.h"
#include "Error.h"
#include "Format.h"
#include "Items.h"
#include "LittleEndian.h"
#include "PackedDateTime.h"
#include "RecHeader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Records are copied at most 64 KiB at a time, which bounds the buffer whatever a record's length.
constexpr int32_t Slice = 64 * 1024;

[[noreturn]] void Fail(const std::string& id, const std::string& path, const std::string& why) {
    throw TKestaError(TMessage(id, {path}, why));
}

// The restore as its journal tells it: the program of the backup's program record (or of its
// first record), and what goes back.
TOperationJournal RestoreJournal(const std::string& path, std::vector<TArcStream>& records, int64_t bytes) {
    TOperationJournal j;
    j.Operation = TJournalOperation::Restore;
    j.Source = j.Backup = path;
    j.RecordsToWrite = uint32_t(records.size());
    j.BytesToWrite = uint64_t(bytes);
    TArchiveHeader h;
    size_t from = 0;
    // Walks from last to first, so of the records that qualify the lowest index is assigned last
    // and wins.
    for (size_t i = records.size(); i-- > 0;) {
        uint8_t raw[TArchiveHeader::ByteSize] = {};
        // A record whose item 0 cannot be read is passed over.
        if (ReadItem(records[i], 0, 0, raw, sizeof raw) < 0)
            continue;
        TArchiveHeader candidate = TArchiveHeader::FromBytes(raw);
        // The earliest program record wins; without one, the earliest record with a header.
        if (candidate.Kind == KindProgram || h.Kind != KindProgram) {
            h = candidate;
            from = i;
        }
    }
    // With records present but no header read, from stays 0 and the program fields come from a
    // default-constructed h.
    if (records.empty())
        return j;
    j.ProgramId = h.ProgramId;
    j.Version = h.Version;
    std::string names;
    // Item 2's text goes to SetJournalNames, which splits it into the two names.
    ReadItemText(records[from], 0, 2, names);
    SetJournalNames(j, names);
    return j;
}

// The identity of a record as item 0 gives it; a record without one matches nothing.
std::optional<TArchiveHeader> HeaderOf(int32_t found, const TByteVec& item0) {
    // A negative found means the read failed; a shorter item cannot hold a whole header.
    if (found < 0 || item0.size() < size_t(TArchiveHeader::ByteSize))
        return std::nullopt;
    return TArchiveHeader::FromBytes(item0.data());
}

bool SameRecord(const TArchiveHeader& a, const TArchiveHeader& b) {
    // Records of the archive kind are also told apart by ArchiveNumber.
    return a.Kind == b.Kind && a.ProgramId == b.ProgramId && a.Version == b.Version &&
           (a.Kind != KindArchive || a.ArchiveNumber == b.ArchiveNumber);
}

// The backup's records the detector does not hold live. An operation cut off while it removed a
// program leaves part of it live; writing those records again would list them twice. A backup of
// a program another version of which is installed is refused: the two would share the program id.
std::vector<TArcStream> MissingRecords(TArchive& store, std::vector<TArcStream> records,
                                       const std::string& path) {
    std::vector<TArchiveHeader> live;
    for (int i = 0; i < store.Count(); ++i) {
        TByteVec item0;
        if (auto h = HeaderOf(store.ReadItemBytes(i, 0, item0), item0))
            live.push_back(*h);
    }
    std::vector<TArcStream> missing;
    for (TArcStream& r : records) {
        TByteVec item0;
        std::optional<TArchiveHeader> h = HeaderOf(ReadItemBytes(r, 0, 0, item0), item0);
        // Only program records are checked against other versions: a backup of version 3 of a
        // program whose live version is 4 throws before anything is written.
        if (h && h->Kind == KindProgram) {
            for (const TArchiveHeader& other : live)
                if (other.Kind == KindProgram && other.ProgramId == h->ProgramId &&
                    other.Version != h->Version)
                    throw TKestaError(
                        TMessage("IDS_RestoreOtherVersion", {path, FormatVersion(other.Version)}));
        }
        // A record without a readable header finds no match and always counts as missing.
        auto same = h ? std::find_if(live.begin(), live.end(),
                                     [&](const TArchiveHeader& other) { return SameRecord(*h, other); })
                      : live.end();
        // Duplicates are counted: two identical backed-up records against one live copy leave one
        // of them missing.
        if (same != live.end())
            live.erase(same); // each live record stands for one backed-up record
        else
            missing.push_back(std::move(r));
    }
    return missing;
}

} // namespace

std::string BackupFileName(uint32_t serial, const std::string& program) {
    // The workstation's clock, so a replayed session names its backup as the recorded one did.
    TPackedDateTime now = TPackedDateTime::Now();
    char stamp[32];
    // Fixed-width YYYYMMDD-hhmmss, so the backups of one detector sort by time.
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", now.Year(), now.Month(), now.Day(),
                  now.Hour(), now.Minute(), now.Second());
    std::string safe;
    for (char c : program)
        safe += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-') ? c : '-';
    return FormatSerial(serial) + "_" + stamp + "_" + safe + ".kbak";
}

std::string SaveRecordBackup(TArchive& store, const std::vector<int>& indices, const std::string& folder,
                             const std::string& name, TPrompter& prompter) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    fs::path path = fs::path(folder) / name;
    fs::path partial = path;
    partial += ".partial";
    {
        // The stream lives in this block so that the file is closed before the rename.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out)
            Fail("IDS_BackupFailed", path.string(), "cannot create the file");
        std::vector<uint8_t> buffer;
        for (int index : indices) {
            // at throws on an index outside Records.
            const TRecord& r = store.Records.at(size_t(index));
            for (int32_t done = 0; done < r.Length; done += Slice) {
                // A 150 KiB record is read as 64, 64 and 22 KiB.
                int32_t n = std::min(Slice, r.Length - done);
                buffer.resize(size_t(n));
                store.Source.ReadAt(r.Address + done, buffer.data(), n);
                out.write(reinterpret_cast<const char*>(buffer.data()), n);
                // The prompter gets a turn after each slice of a long copy.
                prompter.Pump();
            }
        }
        uint8_t mark[4];
        // The end mark at which LoadRecordBackup stops.
        PutU32(mark, 0xFFFFFFFF);
        out.write(reinterpret_cast<const char*>(mark), 4);
        out.flush();
        // Checked after flush, so this catches any failed write above; ofstream records such
        // failures only in its state.
        if (!out)
            Fail("IDS_BackupFailed", path.string(), "cannot write the file");
    }
    // Only a complete file gets the final name.
    fs::rename(partial, path, ec);
    if (ec)
        Fail("IDS_BackupFailed", path.string(), ec.message());
    return path.string();
}

std::vector<TArcStream> LoadRecordBackup(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail("IDS_FileNotFound", path, "cannot open the file");
    TByteVec bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<TArcStream> records;
    size_t at = 0;
    while (true) {
        // Fewer than four bytes left means the file ended without the mark.
        if (at + 4 > bytes.size())
            Fail("IDS_InvalidBackup", path, "no end mark");
        uint32_t length = GetU32(&bytes[at]);
        if (length == 0xFFFFFFFF)
            break;
        // The minimum rules out a length of zero, which would never advance at; a length beyond
        // the remaining bytes would run past the file.
        if (length < TRecHeader::ByteSize || length > bytes.size() - at)
            Fail("IDS_InvalidBackup", path,
                 "bad record length " + std::to_string(length) + " @" + FormatHex(uint32_t(at)));
        records.emplace_back(TByteVec(bytes.begin() + at, bytes.begin() + at + length));
        at += length;
    }
    return records;
}

void RestoreRecordBackup(TChainWriter& writer, const std::string& path, TPrompter& prompter,
                         const TProgress& item, const TJournalPlace& journal) {
    TArchive& store = writer.Store();
    // The file is loaded and filtered before any other check, so a malformed file or another
    // installed version throws with nothing written.
    std::vector<TArcStream> records = MissingRecords(store, LoadRecordBackup(path), path);
    if (records.empty()) {
        prompter.ShowInfo(TMessage("IDS_RestoreNothingMissing", {path}));
        return;
    }
    int64_t need = 0;
    for (const TArcStream& r : records)
        need += r.DeclaredLength();
    // Only the tail counts, because the records are appended behind the last one and dead space
    // elsewhere is no use.
    if (need > store.TailSpace())
        throw TKestaError(TMessage("IDS_NotEnaphArcSpace", {path, std::to_string(need / 1024),
                                                            std::to_string(store.TailSpace() / 1024)}));
    // The journal begins only after every refusal, so a refused restore leaves no journal.
    TJournalScope note(journal, RestoreJournal(path, records, need));
    for (size_t i = 0; i < records.size(); ++i) {
        writer.Add(records[i], item);
        // Three records report 33, 66 and 100.
        prompter.SetTotalProgress(int((i + 1) * 100 / records.size()));
    }
    writer.Commit();
    // Complete comes after Commit, so a throw from Commit reaches the scope as a failure and is
    // reported as not completed.
    note.Complete();
}
