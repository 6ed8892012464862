#include "ParadoxImport.h"

#include "Cp1251.h"
#include "Error.h"
#include "ResultsDatabase.h"

// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

namespace {

struct TPxErrors {
    std::string Last;
};

void OnError(pxdoc_t*, int, const char* message, void* data) {
    static_cast<TPxErrors*>(data)->Last = message ? message : "";
}
void* Allocate(pxdoc_t*, size_t size, const char*) {
    return std::malloc(size);
}
void* Reallocate(pxdoc_t*, void* p, size_t size, const char*) {
    return std::realloc(p, size);
}
void Release(pxdoc_t*, void* p) {
    std::free(p);
}

[[noreturn]] void Refuse(const std::string& path, const std::string& why) {
    throw TKestaError(TMessage("IDS_ParadoxRefused", {path}, why));
}

enum TKind { Text, Integer, Bytes };

struct TColumn {
    const char* Name;
    TKind Kind;
};

const TColumn Layout[] = {{"ID", Text},         {"Number", Text},    {"Name", Text},
                          {"DateTime", Text},   {"Image", Bytes},    {"Width", Integer},
                          {"Height", Integer},  {"Step", Integer},   {"DeviceNumber", Text},
                          {"Conclusion", Text}, {"ProbeName", Text}, {"SliderNum", Text}};

bool Fits(TKind kind, int type) {
    switch (kind) {
    case Text:
        return type == pxfAlpha;
    case Integer:
        return type == pxfLong || type == pxfShort || type == pxfAutoInc;
    case Bytes:
        return type == pxfBLOb || type == pxfGraphic || type == pxfOLE || type == pxfBytes;
    }
    return false;
}

// One open Paradox file, closed on every path.
class TPxFile {
public:
    explicit TPxFile(const std::string& path) : Path(path) {
        Doc = PX_new3(OnError, Allocate, Reallocate, Release, &Errors);
        if (!Doc)
            Refuse(path, "cannot start the Paradox reader");
        if (PX_open_file(Doc, path.c_str()) < 0) {
            // The destructor does not run for a constructor that throws.
            std::string why = Errors.Last;
            PX_close(Doc);
            PX_delete(Doc);
            Doc = nullptr;
            Refuse(path, "not a Paradox table" + (why.empty() ? "" : ": " + why));
        }
        Opened = true;
    }
    ~TPxFile() {
        if (Opened)
            PX_close(Doc);
        if (Doc)
            PX_delete(Doc);
    }
    TPxFile(const TPxFile&) = delete;
    TPxFile& operator=(const TPxFile&) = delete;

    std::string Path;
    pxdoc_t* Doc = nullptr;
    TPxErrors Errors;
    bool Opened = false;
};

std::string Take(pxdoc_t* doc, char* value, int length) {
    std::string s = value && length > 0 ? std::string(value, size_t(length)) : std::string();
    if (value)
        doc->free(doc, value);
    return s;
}

uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A blob field ends in a 10-byte leader: the data's place in the blob file (block offset, with
// the entry number in the low byte, 0xFF for a block of its own), its length and a modification
// count. Data short enough may sit in the field itself, before the leader.
bool ReadBlob(const uint8_t* field, int fieldLength, const QByteArray& file, std::string& out,
              std::string& why) {
    out.clear();
    if (fieldLength < 10) {
        why = "blob field of " + std::to_string(fieldLength) + " bytes";
        return false;
    }
    const uint8_t* leader = field + fieldLength - 10;
    uint32_t place = U32(leader), length = U32(leader + 4);
    if (length == 0)
        return true;
    if (place == 0 && length <= uint32_t(fieldLength - 10)) {
        out.assign(reinterpret_cast<const char*>(field), length);
        return true;
    }
    const auto* mb = reinterpret_cast<const uint8_t*>(file.constData());
    const uint64_t size = uint64_t(file.size());
    uint64_t block = place & ~0xFFu, entry = place & 0xFFu, data = 0;
    if (entry == 0xFF) {
        if (block + 9 > size || mb[block] != 2) {
            why = "no blob block at " + std::to_string(block);
            return false;
        }
        data = block + 9;
    } else {
        uint64_t at = block + 12 + entry * 5;
        if (at + 5 > size || mb[block] != 3) {
            why = "no blob entry " + std::to_string(entry) + " at " + std::to_string(block);
            return false;
        }
        data = block + uint64_t(mb[at]) * 16;
    }
    if (data + length > size) {
        why = std::to_string(length) + " bytes at " + std::to_string(data) + " run past the blob file";
        return false;
    }
    out.assign(reinterpret_cast<const char*>(mb + data), length);
    return true;
}

} // namespace

TParadoxImport ImportParadoxTable(const std::string& path, TResultsTable& table) {
    TPxFile px(path);
    int count = PX_get_num_fields(px.Doc);
    pxfield_t* fields = PX_get_fields(px.Doc);
    if (!fields || (count != 10 && count != 12)) {
        Refuse(path, "it has " + std::to_string(count) +
                         " columns; inspection results have the twelve of ID ... SliderNum or the first ten");
    }
    for (int i = 0; i < count; ++i) {
        QString name = QString::fromLatin1(fields[i].px_fname ? fields[i].px_fname : "");
        if (name.compare(Layout[i].Name, Qt::CaseInsensitive) != 0 ||
            !Fits(Layout[i].Kind, fields[i].px_ftype))
            Refuse(path, "column " + std::to_string(i + 1) + " is " + name.toStdString() + " of type " +
                             std::to_string(int(fields[i].px_ftype)) + "; expected " + Layout[i].Name);
    }
    // C-scans larger than the field's leader live in the blob file beside the table. It is read
    // here rather than through pxlib, whose reader of blob files fails on blocks of small blobs.
    QFileInfo info(QString::fromStdString(path));
    QByteArray blobs;
    for (const QString& ext : {QStringLiteral(".MB"), QStringLiteral(".mb")}) {
        QFile mb(info.path() + "/" + info.completeBaseName() + ext);
        if (mb.exists()) {
            if (!mb.open(QIODevice::ReadOnly))
                Refuse(path, "its blob file " + mb.fileName().toStdString() + " cannot be read");
            blobs = mb.readAll();
            break;
        }
    }

    std::vector<TResultRow> rows;
    std::vector<char> data(size_t(std::max(PX_get_recordsize(px.Doc), 1)));
    int records = PX_get_num_records(px.Doc);
    for (int r = 0; r < records; ++r) {
        if (!PX_get_record(px.Doc, r, data.data()))
            Refuse(path, "record " + std::to_string(r + 1) + " cannot be read: " + px.Errors.Last);
        std::string text[12];
        long number[12] = {};
        std::string bytes;
        int offset = 0;
        for (int i = 0; i < count; ++i) {
            char* at = data.data() + offset;
            int len = fields[i].px_flen;
            if (Layout[i].Kind == Text) {
                char* value = nullptr;
                if (PX_get_data_alpha(px.Doc, at, len, &value) > 0)
                    text[i] = Take(px.Doc, value, int(std::strlen(value)));
            } else if (Layout[i].Kind == Integer) {
                if (fields[i].px_ftype == pxfShort) {
                    short v = 0;
                    if (PX_get_data_short(px.Doc, at, len, &v) > 0)
                        number[i] = v;
                } else {
                    PX_get_data_long(px.Doc, at, len, &number[i]);
                }
            } else {
                std::string why;
                if (!ReadBlob(reinterpret_cast<const uint8_t*>(at), len, blobs, bytes, why))
                    Refuse(path, "the C-scan of record " + std::to_string(r + 1) + " cannot be read: " + why);
            }
            offset += len;
        }
        TResultRow row;
        row.ID = QString::fromStdString(DecodeCp1251(text[0]));
        row.Name = QString::fromStdString(DecodeCp1251(text[2]));
        row.DateTime = QString::fromStdString(DecodeCp1251(text[3]));
        row.Image = QByteArray(bytes.data(), qsizetype(bytes.size()));
        row.Width = int(number[5]);
        row.Height = int(number[6]);
        row.Step = int(number[7]);
        row.DeviceNumber = QString::fromStdString(DecodeCp1251(text[8]));
        row.Conclusion = QString::fromStdString(DecodeCp1251(text[9]));
        row.ProbeName = QString::fromStdString(DecodeCp1251(text[10]));
        row.SliderNum = QString::fromStdString(DecodeCp1251(text[11]));
        rows.push_back(std::move(row));
    }

    TParadoxImport result;
    result.Read = int64_t(rows.size());
    TResultsTransaction transaction(table.Connection(), table.Name());
    TTableKeys keys = table.ReadKeys();
    table.Renumber();
    // IDs of 50 characters may have been cut: they match any key that begins with them.
    std::unordered_set<std::string> cutKeys;
    for (const std::string& k : keys.Whole)
        cutKeys.insert(QString::fromStdString(k).left(TResultsTable::IdSize).toStdString());
    int64_t n = keys.Rows, seq = keys.LastSeq;
    for (TResultRow& row : rows) {
        std::string id = row.ID.toStdString();
        bool whole = row.ID.size() < TResultsTable::IdSize;
        bool present = keys.Whole.count(id) || keys.CutOnly.count(id) || (!whole && cutKeys.count(id));
        if (present)
            continue;
        row.RecordKey = whole ? row.ID : QString();
        row.Seq = seq + 1;
        row.Number = QString::number(n + 1);
        if (!table.Append(row))
            continue;
        ++seq;
        ++n;
        if (whole)
            keys.Whole.insert(id);
        else
            keys.CutOnly.emplace(id, row.Seq);
        ++result.Added;
    }
    transaction.Commit();
    return result;
}
