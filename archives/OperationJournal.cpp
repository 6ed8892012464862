/*
 * Writes, reads and removes a per-detector text journal of key=value lines that marks a program
 * operation as unfinished. JournalText writes that text and ParseJournal reads it back.
 * BeginJournal writes the text to a .partial file, syncs it and renames it over the journal, and
 * EndJournal deletes the journal; each then syncs the folder when it has changed it.
 * FindUnfinished and FindFactoryJournal read journals back, by serial or by scanning the folder,
 * and NoteJournalBackup rewrites one in place. TJournalScope ties BeginJournal to its constructor
 * and EndJournal to its destructor, which uses the count of exceptions in flight and the place's
 * settings to decide whether the journal stays.
 */
#include "OperationJournal.h"

#include "Cp1251.h"
#include "Error.h"
#include "Format.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Maps each operation to the word written after operation=; JournalText and ParseJournal both
// search this table, so a word changed here no longer reads back from journals already on disk.
const struct {
    TJournalOperation Operation;
    const char* Name;
} Names[] = {{TJournalOperation::Install, "install"},
             {TJournalOperation::Update, "update"},
             {TJournalOperation::Removal, "remove"},
             {TJournalOperation::Restore, "restore"},
             {TJournalOperation::SystemUpdate, "update-system"},
             {TJournalOperation::FpgaWrite, "flash-fpga"},
             {TJournalOperation::FactoryWrite, "flash-system"},
             {TJournalOperation::ProgramImage, "flash-program"}};

// One value per line: line breaks inside a value (a name, a path) must not start a new key.
std::string OneLine(std::string value) {
    for (char& c : value)
        if (c == '\n' || c == '\r')
            c = ' ';
    return value;
}

// Parses the whole of text in base; on any failure value keeps what it held, so a malformed line
// in ParseJournal leaves that field at its default. For base 16 a leading "0x" is dropped first:
// "0x1f" and "1f" both give 31.
template <class T> bool Number(const std::string& text, T& value, int base = 10) {
    std::string_view digits = text;
    if (base == 16 && digits.substr(0, 2) == "0x")
        digits.remove_prefix(2);
    T parsed{};
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed, base);
    // "1.05" is not a version of 1: only a number that is the whole value counts.
    if (error != std::errc() || end != digits.data() + digits.size())
        return false;
    value = parsed;
    return true;
}

// Pairs of hex digits; anything else makes the whole value count as absent.
std::vector<uint8_t> HexBytes(const std::string& text) {
    std::vector<uint8_t> bytes;
    if (text.size() % 2)
        return {};
    for (size_t i = 0; i < text.size(); i += 2) {
        uint8_t b = 0;
        // Each pair goes through Number in base 16, so "3c" gives 60; one pair with a non-hex
        // character empties the whole result.
        if (!Number(text.substr(i, 2), b, 16))
            return {};
        bytes.push_back(b);
    }
    return bytes;
}

// Local time as YYYY-MM-DD hh:mm:ss with fixed-width fields, so FindFactoryJournal can compare two
// stamps as strings and get their order in time.
std::string Now() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    // localtime_r rather than localtime, which hands every caller the same static buffer.
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    return stamp;
}

// Every journal failure is reported as IDS_JournalFailed naming the path, with why as the detail.
[[noreturn]] void Fail(const std::string& path, const std::string& why) {
    throw TKestaError(TMessage("IDS_JournalFailed", {path}, why));
}

// write, fsync and close, so the bytes are on the disk before the rename makes them the journal.
void WriteSynced(const std::string& path, const std::string& text) {
    // O_TRUNC: a .partial left by an earlier attempt is overwritten, not appended to.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        Fail(path, std::strerror(errno));
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // A write interrupted by a signal is retried; a short write only advances done, and the
        // loop writes the rest.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // errno is saved before close, which may change it.
            int error = errno;
            ::close(fd);
            Fail(path, std::strerror(error));
        }
        done += size_t(n);
    }
    // Without fsync the rename could reach the disk before the data, leaving an empty or short
    // journal after a power loss.
    if (::fsync(fd) != 0) {
        int error = errno;
        ::close(fd);
        Fail(path, std::strerror(error));
    }
    ::close(fd);
}

// A rename or removal is only lasting once the folder itself is on the disk.
void SyncFolder(const std::string& folder) {
    // A folder that cannot be opened or synced is passed over: the journal file itself is already
    // on the disk.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

// Splits at the first NUL: the Russian name before it, the English name up to the next NUL or the
// end. With no NUL both names are the one string; "A\0B\0" gives "A" and "B".
void SetJournalNames(TOperationJournal& j, const std::string& names) {
    size_t nul = names.find('\0');
    j.NameRu = DecodeCp1251(names.substr(0, nul));
    if (nul == std::string::npos) {
        j.NameEn = j.NameRu;
        return;
    }
    size_t end = names.find('\0', nul + 1);
    // With no second NUL, end is npos and is passed as the length, which takes the rest of the
    // string.
    j.NameEn = DecodeCp1251(names.substr(nul + 1, end == std::string::npos ? end : end - nul - 1));
}

const char* OperationName(TJournalOperation operation) {
    for (const auto& n : Names)
        if (n.Operation == operation)
            return n.Name;
    // Unknown, and any value not in Names, is written as "unknown", which matches no entry in
    // ParseJournal and so reads back as Unknown.
    return "unknown";
}

std::string JournalText(const TOperationJournal& j) {
    std::ostringstream out;
    out << "# An operation on this detector that has not ended. Removed when it ends.\n";
    out << "operation=" << OperationName(j.Operation) << "\n";
    out << "serial=" << j.Serial << "\n";
    out << "program-id=" << j.ProgramId << "\n";
    out << "version=" << j.Version << "\n";
    // An OldVersion of 0 is left out, and ParseJournal then leaves it at 0, so the text still
    // reads back to the same value.
    if (j.OldVersion)
        out << "old-version=" << j.OldVersion << "\n";
    out << "name-ru=" << OneLine(j.NameRu) << "\n";
    out << "name-en=" << OneLine(j.NameEn) << "\n";
    out << "source=" << OneLine(j.Source) << "\n";
    // One remove= line per record, address in hex and length in decimal, the bases ParseJournal
    // reads them in.
    for (const TJournalRecord& r : j.ToRemove)
        out << "remove=" << FormatHex(r.Address) << " " << r.Length << "\n";
    out << "write-records=" << j.RecordsToWrite << "\n";
    out << "write-bytes=" << j.BytesToWrite << "\n";
    out << "backup=" << OneLine(j.Backup) << "\n";
    out << "started=" << OneLine(j.Started) << "\n";
    if (!j.SystemRecord.empty())
        out << "system-record=" << OneLine(j.SystemRecord) << "\n";
    // Only where an operation has them, so the journals of the other operations stay as they were.
    if (!j.Identity.empty()) {
        out << "identity=";
        for (uint8_t b : j.Identity)
            out << "0123456789abcdef"[b >> 4] << "0123456789abcdef"[b & 15];
        out << "\n";
    }
    // new-serial, memory and address are written only for their own operation, but ParseJournal
    // reads them whatever the operation.
    if (j.Operation == TJournalOperation::FactoryWrite)
        out << "new-serial=" << j.NewSerial << "\n";
    if (j.Operation == TJournalOperation::ProgramImage)
        out << "memory=" << j.MemID << "\n"
            << "address=" << FormatHex(j.Address) << "\n";
    return out.str();
}

TOperationJournal ParseJournal(const std::string& text) {
    TOperationJournal j;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // A trailing carriage return is dropped, so a file with CRLF endings parses the same.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t eq = line.find('=');
        // Comments, blank lines and lines without '=' are skipped; the value is everything after
        // the first '=', so it may itself contain '='.
        if (line.empty() || line[0] == '#' || eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "operation") {
            // An operation word not in Names leaves Operation as Unknown.
            for (const auto& n : Names)
                if (value == n.Name)
                    j.Operation = n.Operation;
        } else if (key == "serial") {
            Number(value, j.Serial);
        } else if (key == "program-id") {
            Number(value, j.ProgramId);
        } else if (key == "version") {
            Number(value, j.Version);
        } else if (key == "old-version") {
            Number(value, j.OldVersion);
        } else if (key == "name-ru") {
            j.NameRu = value;
        } else if (key == "name-en") {
            j.NameEn = value;
        } else if (key == "source") {
            j.Source = value;
        } else if (key == "remove") {
            // A remove line is kept only when both numbers parse: "0x1a00 512" gives address
            // 0x1a00 and length 512, and a malformed line adds nothing.
            size_t space = value.find(' ');
            TJournalRecord r;
            if (space != std::string::npos && Number(value.substr(0, space), r.Address, 16) &&
                Number(value.substr(space + 1), r.Length))
                j.ToRemove.push_back(r);
        } else if (key == "write-records") {
            Number(value, j.RecordsToWrite);
        } else if (key == "write-bytes") {
            Number(value, j.BytesToWrite);
        } else if (key == "backup") {
            j.Backup = value;
        } else if (key == "started") {
            j.Started = value;
        } else if (key == "system-record") {
            j.SystemRecord = value;
        } else if (key == "identity") {
            j.Identity = HexBytes(value);
        } else if (key == "new-serial") {
            Number(value, j.NewSerial);
        } else if (key == "memory") {
            Number(value, j.MemID);
        } else if (key == "address") {
            Number(value, j.Address, 16);
        }
    }
    return j;
}

std::string JournalPath(const std::string& folder, uint32_t serial) {
    // One file per detector, so a second BeginJournal for the same serial replaces the first.
    return (fs::path(folder) / ("operation-" + FormatSerial(serial) + ".journal")).string();
}

void BeginJournal(const std::string& folder, TOperationJournal journal) {
    std::string path = JournalPath(folder, journal.Serial);
    std::error_code ec;
    // Any error is ignored here; if the folder is still missing, WriteSynced cannot open the file
    // and reports that.
    fs::create_directories(folder, ec);
    // Stamped only when empty, so the rewrite made by NoteJournalBackup keeps the first start
    // time.
    if (journal.Started.empty())
        journal.Started = Now();
    std::string partial = path + ".partial";
    WriteSynced(partial, JournalText(journal));
    // rename replaces an existing journal in one step, so a reader sees either the old text or the
    // new one, never a half-written file.
    fs::rename(partial, path, ec);
    if (ec) {
        fs::remove(partial, ec);
        Fail(path, ec.message());
    }
    SyncFolder(folder);
}

void EndJournal(const std::string& folder, uint32_t serial) {
    std::error_code ec;
    // remove returns false when there was no file, so a missing journal causes neither an error
    // nor a folder sync.
    if (fs::remove(JournalPath(folder, serial), ec))
        SyncFolder(folder);
}

std::optional<TOperationJournal> FindUnfinished(const std::string& folder, uint32_t serial) {
    if (folder.empty())
        return std::nullopt;
    // Opened in binary, so a CRLF file keeps its '\r', which ParseJournal strips itself.
    std::ifstream in(JournalPath(folder, serial), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    TOperationJournal j = ParseJournal(text.str());
    // The file's name says whose it is, whatever its contents say.
    j.Serial = serial;
    j.File = JournalPath(folder, serial);
    return j;
}

std::optional<TOperationJournal> FindFactoryJournal(const std::string& folder, uint32_t serial,
                                                    bool anySerial) {
    if (folder.empty())
        return std::nullopt;
    std::optional<TOperationJournal> latest;
    std::error_code ec;
    // A folder that cannot be listed, or an error during the walk, ends the loop; what was found
    // so far is returned.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        const std::string prefix = "operation-", suffix = ".journal";
        // The name needs at least one character between prefix and suffix;
        // "operation-00042.journal" leaves "00042".
        if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        uint32_t owner = 0;
        // Parsed in decimal, so "00042" gives 42; a middle part that is not a number, as in
        // "operation-x.journal", skips the file.
        if (!Number(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()), owner))
            continue;
        // Read through FindUnfinished, so the journal's Serial is the one in its file name.
        std::optional<TOperationJournal> j = FindUnfinished(folder, owner);
        if (!j || j->Operation != TJournalOperation::FactoryWrite)
            continue;
        // An exact match ends the search at once, whether it names the serial the journal was
        // written under or the serial being written.
        if (j->Serial == serial || j->NewSerial == serial)
            return j;
        // Stamps compare as strings in time order; with equal stamps, the journal found first
        // stays.
        if (anySerial && (!latest || j->Started > latest->Started))
            latest = j;
    }
    return latest;
}

void NoteJournalBackup(const std::string& folder, uint32_t serial, const std::string& backup) {
    if (folder.empty())
        return;
    // Only an existing journal is updated: its whole text is rewritten with Backup set and every
    // other field as it was read.
    std::optional<TOperationJournal> j = FindUnfinished(folder, serial);
    if (!j)
        return;
    j->Backup = backup;
    BeginJournal(folder, *j);
}

TJournalScope::TJournalScope(const TJournalPlace& place, TOperationJournal journal)
    : Place(place), Unwinding(std::uncaught_exceptions()) {
    // The place's serial overrides the journal's, so BeginJournal and EndJournal use the same
    // file.
    journal.Serial = Place.Serial;
    // Note is copied before the journal is moved into BeginJournal; only the Finished callback
    // reads it.
    if (Place.Finished)
        Note = journal;
    if (Place.Folder.empty())
        return;
    // If BeginJournal throws, the constructor fails and no destructor runs, so neither Finished
    // nor EndJournal is called.
    BeginJournal(Place.Folder, std::move(journal));
}

TJournalScope::~TJournalScope() {
    // More exceptions in flight than at construction means the scope is being left by a throw.
    const bool failed = std::uncaught_exceptions() > Unwinding;
    if (Place.Finished) {
        try {
            // Told before the journal is kept or removed; false for a throw, and also for an end
            // without Complete.
            Place.Finished(Note, Completed && !failed);
        } catch (...) {
            // Whoever listens must not turn the operation's end into another failure.
        }
    }
    // KeepUntilDone without a later Done leaves the journal however the scope ends, success
    // included.
    if (Place.Folder.empty() || Kept)
        return;
    try {
        // On a failure the journal stays when the place keeps it, when there is no DetectorGone to
        // ask, or when DetectorGone answers true. Only a failure with the detector confirmed
        // present ends it: with KeepOnFailure false and DetectorGone returning false, the journal
        // is removed.
        if (failed && (Place.KeepOnFailure || !Place.DetectorGone || Place.DetectorGone()))
            return;
        EndJournal(Place.Folder, Place.Serial);
    } catch (...) {
        // Left behind, it is reported at the next attach: the safe side.
    }
}
