#include "ParadoxTable.h"

#include "Cp1251.h"
#include "Error.h"

// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}

#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

[[noreturn]] void Refuse(const char* id, std::vector<std::string> args) {
    throw TKestaError(TMessage(id, std::move(args)));
}

std::string Num(int64_t n) {
    return std::to_string(n);
}

uint16_t U16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The header fields the import walks the file by (little-endian, at fixed offsets).
struct THead {
    int RecordSize = 0;
    int HeaderSize = 0;
    int FileType = 0;
    int BlockSize = 0;
    int32_t Records = 0; // as the header states it
    int FileBlocks = 0;
    int FirstBlock = 0;
    int Fields = 0;
    int Version = 0;
    uint32_t Encryption = 0;
    int CodePage = 0; // 0 where the header has none
};

constexpr int CommonHeaderSize = 0x58, DataHeaderEnd = 0x78;
// Data files: 0 keyed, 2 without a key. Versions 3 to 15 are Paradox 3 to 7.
constexpr int KeyedTable = 0, PlainTable = 2;

THead ReadHead(const std::string& name, const QByteArray& file) {
    const auto* p = reinterpret_cast<const uint8_t*>(file.constData());
    const int64_t size = file.size();
    if (size < CommonHeaderSize)
        Refuse("IDS_ParadoxRefused", {name});
    THead h;
    h.RecordSize = U16(p);
    h.HeaderSize = U16(p + 0x02);
    h.FileType = p[0x04];
    h.BlockSize = p[0x05] * 1024;
    h.Records = int32_t(U32(p + 0x06));
    h.FileBlocks = U16(p + 0x0C);
    h.FirstBlock = U16(p + 0x0E);
    h.Fields = U16(p + 0x21);
    h.Version = p[0x39];
    h.Encryption = U32(p + 0x25);
    if ((h.FileType != KeyedTable && h.FileType != PlainTable) || h.Version < 3 || h.Version > 15 ||
        h.BlockSize < 1024 || h.BlockSize > 32 * 1024 || h.RecordSize == 0 || h.HeaderSize < CommonHeaderSize)
        Refuse("IDS_ParadoxRefused", {name});
    // Paradox 4 and later keep a second header part with the code page and the real encryption.
    if (h.Version >= 5) {
        if (h.HeaderSize < DataHeaderEnd || size < DataHeaderEnd)
            Refuse("IDS_ParadoxRefused", {name});
        if (h.Encryption == 0xFF00FF00)
            h.Encryption = U32(p + 0x5C);
        h.CodePage = U16(p + 0x6A);
    }
    if (h.Encryption != 0)
        Refuse("IDS_ParadoxRefused", {name});
    // Read nothing the header promises before knowing the file holds it.
    const int64_t needed = int64_t(h.HeaderSize) + int64_t(h.FileBlocks) * h.BlockSize;
    if (size < needed)
        Refuse("IDS_ParadoxCutShort", {name, Num(needed), Num(size)});
    return h;
}

// The place of every record, walking the chain of data blocks from the first. Each block starts
// with the next and previous block numbers and the size of its records less one record.
std::vector<int64_t> RecordPlaces(const std::string& name, const THead& h, const QByteArray& file) {
    const auto* p = reinterpret_cast<const uint8_t*>(file.constData());
    std::vector<int64_t> places;
    std::set<int> seen;
    for (int block = h.FirstBlock; block != 0;) {
        if (block > h.FileBlocks || !seen.insert(block).second)
            Refuse("IDS_ParadoxBlocksDamaged", {name, Num(block)});
        const int64_t at = h.HeaderSize + int64_t(block - 1) * h.BlockSize;
        const int next = U16(p + at);
        const int used = int16_t(U16(p + at + 4)) + h.RecordSize;
        if (used < 0 || used % h.RecordSize != 0 || 6 + used > h.BlockSize)
            Refuse("IDS_ParadoxBlocksDamaged", {name, Num(block)});
        for (int r = 0; r < used / h.RecordSize; ++r)
            places.push_back(at + 6 + int64_t(r) * h.RecordSize);
        block = next;
    }
    return places;
}

// pxlib frees part of a document itself when it fails to read a damaged header, and PX_delete then
// frees the same block again. A document's memory therefore comes from an arena of its own: a block
// is freed once however often pxlib lets go of it, and whatever is left goes with the arena, so a
// document that failed to open is simply not handed back to pxlib.
struct TPxArena {
    std::set<void*> Live;
    TPxArena* Outer = nullptr;
    TPxArena();
    ~TPxArena();
};
// The arena of the document being read on this thread; pxlib's allocation calls carry no data of ours.
thread_local TPxArena* CurrentArena = nullptr;

TPxArena::TPxArena() : Outer(CurrentArena) {
    CurrentArena = this;
}
TPxArena::~TPxArena() {
    CurrentArena = Outer;
    for (void* p : Live)
        std::free(p);
}

void* Allocate(pxdoc_t*, size_t size, const char*) {
    void* p = std::calloc(1, size);
    if (p && CurrentArena)
        CurrentArena->Live.insert(p);
    return p;
}
void* Reallocate(pxdoc_t*, void* p, size_t size, const char*) {
    if (p && CurrentArena && !CurrentArena->Live.count(p))
        return nullptr; // already freed: nothing to grow
    void* q = std::realloc(p, size);
    if (q && CurrentArena) {
        CurrentArena->Live.erase(p);
        CurrentArena->Live.insert(q);
    }
    return q;
}
void Release(pxdoc_t*, void* p) {
    if (!p || (CurrentArena && CurrentArena->Live.erase(p) == 0))
        return;
    std::free(p);
}
void Quiet(pxdoc_t*, int, const char*, void*) {}

enum TKind { Text, Integer, Picture };

struct TColumn {
    const char* Name;
    TKind Kind;
};

const TColumn Layout[] = {{"ID", Text},         {"Number", Text},    {"Name", Text},
                          {"DateTime", Text},   {"Image", Picture},  {"Width", Integer},
                          {"Height", Integer},  {"Step", Integer},   {"DeviceNumber", Text},
                          {"Conclusion", Text}, {"ProbeName", Text}, {"SliderNum", Text}};
constexpr int BlobLeader = 10;

bool Fits(TKind kind, int type, int length) {
    switch (kind) {
    case Text:
        return type == pxfAlpha && length > 0;
    case Integer:
        return ((type == pxfLong || type == pxfAutoInc) && length == 4) || (type == pxfShort && length == 2);
    case Picture:
        // A blob ends in its leader; a Bytes column holds the cells in the field itself.
        return (type == pxfBLOb && length >= BlobLeader) || (type == pxfBytes && length > 0);
    }
    return false;
}

struct TField {
    int Type = 0;
    int Length = 0;
};

// The column list as pxlib reads it from the header. pxlib leaves short reads unchecked, so
// it is given the file followed by zeros rather than the file's end.
std::vector<TField> ReadColumns(const std::string& name, const THead& h, const QByteArray& file) {
    QByteArray head = file;
    head.append(QByteArray(8192, '\0'));
    std::FILE* stream = fmemopen(head.data(), size_t(head.size()), "rb");
    if (!stream)
        Refuse("IDS_ParadoxRefused", {name});
    TPxArena arena;
    pxdoc_t* doc = PX_new3(Quiet, Allocate, Reallocate, Release, nullptr);
    std::vector<TField> fields;
    std::string refusal;
    std::vector<std::string> args;
    if (!doc || PX_open_fp(doc, stream) < 0) {
        refusal = "IDS_ParadoxRefused";
        args = {name};
        doc = nullptr; // half torn down by pxlib: the arena frees what is left
    } else {
        pxfield_t* f = PX_get_fields(doc);
        int count = PX_get_num_fields(doc);
        int total = 0;
        for (int i = 0; f && i < count && refusal.empty(); ++i) {
            QString column = QString::fromLatin1(f[i].px_fname ? f[i].px_fname : "");
            if (column.compare(Layout[i].Name, Qt::CaseInsensitive) != 0 ||
                !Fits(Layout[i].Kind, f[i].px_ftype, f[i].px_flen)) {
                refusal = "IDS_ParadoxColumn";
                args = {name, Num(i + 1), column.toStdString(), Layout[i].Name};
            }
            fields.push_back({f[i].px_ftype, f[i].px_flen});
            total += f[i].px_flen;
        }
        if (refusal.empty() && (!f || count != h.Fields || total != h.RecordSize)) {
            refusal = "IDS_ParadoxRefused";
            args = {name};
        }
        PX_close(doc);
    }
    if (doc)
        PX_delete(doc);
    std::fclose(stream);
    if (!refusal.empty())
        Refuse(refusal.c_str(), args);
    return fields;
}

// Unicode of bytes 0x80..0xFF of the Russian DOS code page.
const char16_t Cp866High[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C,
    0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429,
    0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436,
    0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, 0x0401, 0x0451, 0x0404, 0x0454, 0x0407,
    0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

// A text field: its bytes up to the first NUL, in the table's code page.
QString TextField(const uint8_t* at, int length, bool dos) {
    int n = 0;
    while (n < length && at[n] != 0)
        ++n;
    if (!dos)
        return QString::fromStdString(
            DecodeCp1251(std::string_view(reinterpret_cast<const char*>(at), size_t(n))));
    QString out;
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out += QChar(at[i] < 0x80 ? char16_t(at[i]) : Cp866High[at[i] - 0x80]);
    return out;
}

// Paradox numbers are big-endian with the sign bit inverted; all zero bytes is an empty field.
int NumberField(const uint8_t* at, int length) {
    uint32_t raw = 0;
    bool empty = true;
    for (int i = 0; i < length; ++i) {
        raw = raw << 8 | at[i];
        empty = empty && at[i] == 0;
    }
    if (empty)
        return 0;
    const uint32_t sign = 1u << (8 * length - 1);
    raw ^= sign;
    return length == 2 ? int(int16_t(uint16_t(raw))) : int(int32_t(raw));
}

enum class TBlob { Read, NeedsFile, Damaged };

// A blob field ends in a 10-byte leader: the data's place in the blob file (4 KiB block, with
// the entry number in the low byte, 0xFF for a block of its own), its length and a modification
// number. Data short enough sits in the field itself, before the leader. The blob file's own
// record of the length and modification number must agree, or the file is another table's.
TBlob ReadBlob(const uint8_t* field, int fieldLength, const std::optional<QByteArray>& file,
               QByteArray& out) {
    out.clear();
    const uint8_t* leader = field + fieldLength - BlobLeader;
    const uint32_t place = U32(leader), length = U32(leader + 4);
    const uint16_t change = U16(leader + 8);
    if (length == 0)
        return TBlob::Read;
    if (place == 0 && length <= uint32_t(fieldLength - BlobLeader)) {
        out = QByteArray(reinterpret_cast<const char*>(field), qsizetype(length));
        return TBlob::Read;
    }
    if (!file || file->isEmpty())
        return TBlob::NeedsFile;
    const auto* mb = reinterpret_cast<const uint8_t*>(file->constData());
    const uint64_t size = uint64_t(file->size());
    const uint64_t block = place & ~0xFFu, entry = place & 0xFFu;
    // Block 0 is the blob file's own header.
    if (block == 0 || block % 4096 != 0 || block + 12 > size)
        return TBlob::Damaged;
    uint64_t data = 0;
    if (entry == 0xFF) {
        if (mb[block] != 2 || U32(mb + block + 3) != length || U16(mb + block + 7) != change)
            return TBlob::Damaged;
        data = block + 9;
    } else {
        // A block of small blobs: 64 entries of data offset and length in 16-byte units, the
        // modification number and the length's remainder.
        const uint64_t at = block + 12 + entry * 5;
        if (mb[block] != 3 || entry >= 64 || at + 5 > size)
            return TBlob::Damaged;
        const uint32_t units = mb[at + 1], rest = mb[at + 4];
        const uint32_t stored = rest == 0 ? units * 16 : (units - 1) * 16 + rest;
        if (mb[at] == 0 || units == 0 || stored != length || U16(mb + at + 2) != change)
            return TBlob::Damaged;
        data = block + uint64_t(mb[at]) * 16;
    }
    if (data + length > size)
        return TBlob::Damaged;
    out = QByteArray(reinterpret_cast<const char*>(mb + data), qsizetype(length));
    return TBlob::Read;
}

} // namespace

TParadoxRows ReadParadoxRows(const TParadoxFiles& files) {
    const std::string& name = files.DbName;
    const THead head = ReadHead(name, files.Db);
    if (head.Fields != 10 && head.Fields != 12)
        Refuse("IDS_ParadoxColumnCount", {name, Num(head.Fields)});
    const std::vector<int64_t> places = RecordPlaces(name, head, files.Db);
    // A header that disagrees with its blocks was damaged or cut off mid-write: whichever is
    // right, some rows would be lost or made up.
    if (int64_t(head.Records) != int64_t(places.size()))
        Refuse("IDS_ParadoxRowCount", {name, Num(head.Records), Num(int64_t(places.size()))});
    // Only now, with the blocks known sound, does pxlib see the file: it walks them on opening.
    const std::vector<TField> fields = ReadColumns(name, head, files.Db);
    TParadoxRows result;
    bool dos = false;
    if (head.CodePage == 866)
        dos = true;
    else if (head.CodePage == 0)
        result.Warnings.push_back(TMessage("IDS_ParadoxCodePageUnstated", {name}));
    else if (head.CodePage != 1251)
        Refuse("IDS_ParadoxCodePage", {name, Num(head.CodePage)});

    // A row whose C-scan cannot be read is left out and named; the others are sound on their own.
    // Only when no row can be read is the table refused: then the blob file is the wrong one or
    // the table is not what it claims.
    std::optional<TMessage> firstFault;
    std::vector<std::string> leftOut;
    const auto* bytes = reinterpret_cast<const uint8_t*>(files.Db.constData());
    for (size_t r = 0; r < places.size(); ++r) {
        const uint8_t* at = bytes + places[r];
        const std::string row = Num(int64_t(r) + 1);
        QString text[12];
        int number[12] = {};
        QByteArray image;
        std::optional<TMessage> fault;
        for (size_t i = 0; i < fields.size(); ++i) {
            const int len = fields[i].Length;
            if (Layout[i].Kind == Text) {
                text[i] = TextField(at, len, dos);
            } else if (Layout[i].Kind == Integer) {
                number[i] = NumberField(at, len);
            } else if (fields[i].Type == pxfBytes) {
                image = QByteArray(reinterpret_cast<const char*>(at), len);
            } else {
                switch (ReadBlob(at, len, files.Mb, image)) {
                case TBlob::Read:
                    break;
                case TBlob::NeedsFile:
                    Refuse(files.Mb ? "IDS_ParadoxEmptyBlobFile" : "IDS_ParadoxNoBlobFile",
                           {files.MbName, row});
                case TBlob::Damaged:
                    fault = TMessage("IDS_ParadoxBadBlob", {files.MbName, row});
                    break;
                }
            }
            at += len;
        }
        TResultRow out;
        out.ID = text[0];
        out.Number = text[1];
        out.Name = text[2];
        out.DateTime = text[3];
        out.Width = number[5];
        out.Height = number[6];
        out.Step = number[7];
        out.DeviceNumber = text[8];
        out.Conclusion = text[9];
        out.ProbeName = text[10];
        out.SliderNum = text[11];
        // A Bytes field has a fixed size: the cells are its first Width x Height bytes.
        if (fields[4].Type == pxfBytes) {
            const int64_t cells = int64_t(out.Width) * out.Height;
            if (out.Width < 0 || out.Height < 0 || cells > image.size())
                fault = TMessage("IDS_ParadoxShortImage", {name, row});
            else
                image.truncate(qsizetype(cells));
        }
        if (fault) {
            if (!firstFault)
                firstFault = std::move(fault);
            leftOut.push_back(row);
            continue;
        }
        out.Image = image;
        result.Rows.push_back(std::move(out));
    }
    if (result.Rows.empty() && firstFault)
        throw TKestaError(*firstFault);
    if (!leftOut.empty()) {
        // The first rows by number, enough to find them; the count gives the rest.
        constexpr size_t Named = 20;
        std::string list;
        for (size_t i = 0; i < leftOut.size() && i < Named; ++i)
            list += (i ? ", " : "") + leftOut[i];
        if (leftOut.size() > Named)
            list += ", …";
        result.Warnings.push_back(
            TMessage("IDS_ParadoxRowsLeftOut", {name, Num(int64_t(leftOut.size())), list}));
    }
    return result;
}

std::FILE* OpenForReading(const std::string& path) {
    return std::fopen(path.c_str(), "rb");
}

namespace {

// The whole file; false when it cannot be opened or read.
bool ReadWhole(const std::string& path, QByteArray& out) {
    std::FILE* f = OpenForReading(path);
    if (!f)
        return false;
    out.clear();
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out.append(buffer, qsizetype(n));
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

} // namespace

TParadoxFiles LoadParadoxFiles(const std::string& path) {
    TParadoxFiles files;
    files.DbName = path;
    QFileInfo info(QString::fromStdString(path));
    if (!info.exists())
        Refuse("IDS_ParadoxMissing", {path});
    if (!ReadWhole(path, files.Db))
        Refuse("IDS_ParadoxUnreadable", {path});
    // The blob file is named after the table; older systems wrote either case.
    const QString base = info.path() + "/" + info.completeBaseName();
    files.MbName = (base + ".MB").toStdString();
    for (const QString& ext : {QStringLiteral(".MB"), QStringLiteral(".mb")}) {
        std::string mb = (base + ext).toStdString();
        if (!QFileInfo::exists(QString::fromStdString(mb)))
            continue;
        files.MbName = mb;
        QByteArray bytes;
        if (!ReadWhole(mb, bytes))
            Refuse("IDS_ParadoxUnreadable", {mb});
        files.Mb = bytes;
        break;
    }
    return files;
}
