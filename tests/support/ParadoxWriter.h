#pragma once
// Paradox tables of inspection results as an older workstation left them, written with pxlib's own
// writer (the .DB and its .MB blob file). Link PkgConfig::PXLIB where this is used.
#include "Cp1251.h"

// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct TOldRow {
    std::string Id, Number, Name, DateTime; // UTF-8; written in the table's code page
    std::string Image;
    std::optional<int> Width, Height, Step; // none: the field is left empty
    std::string Device, Conclusion, Probe, Slider;
};

struct TFieldLayout {
    const char* Name;
    char Type;
    int Length;
};

// The twelve columns of an inspection table, or the first ten of them.
inline std::vector<TFieldLayout> ParadoxLayout(bool twelve) {
    std::vector<TFieldLayout> f = {{"ID", pxfAlpha, 50},          {"Number", pxfAlpha, 6},
                                   {"Name", pxfAlpha, 32},        {"DateTime", pxfAlpha, 20},
                                   {"Image", pxfBLOb, 10},        {"Width", pxfLong, 4},
                                   {"Height", pxfLong, 4},        {"Step", pxfLong, 4},
                                   {"DeviceNumber", pxfAlpha, 5}, {"Conclusion", pxfAlpha, 50}};
    if (twelve) {
        f.push_back({"ProbeName", pxfAlpha, 50});
        f.push_back({"SliderNum", pxfAlpha, 50});
    }
    return f;
}

// UTF-8 to the Russian DOS code page, for the letters and ASCII the fixtures use.
inline std::string EncodeCp866(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = utf8[i];
        if (c < 0x80) {
            out += char(c);
            ++i;
            continue;
        }
        uint32_t cp = uint32_t(c & 0x1F) << 6 | (uint8_t(utf8[i + 1]) & 0x3F);
        i += 2;
        if (cp >= 0x0410 && cp <= 0x043F)
            out += char(0x80 + (cp - 0x0410));
        else if (cp >= 0x0440 && cp <= 0x044F)
            out += char(0xE0 + (cp - 0x0440));
        else if (cp == 0x0401)
            out += char(0xF0);
        else if (cp == 0x0451)
            out += char(0xF1);
        else
            out += '?';
    }
    return out;
}

namespace ParadoxWriterDetail {
inline void* Allocate(pxdoc_t*, size_t size, const char*) {
    return std::calloc(1, size);
}
inline void* Reallocate(pxdoc_t*, void* p, size_t size, const char*) {
    return std::realloc(p, size);
}
inline void Release(pxdoc_t*, void* p) {
    std::free(p);
}
inline void Quiet(pxdoc_t*, int, const char*, void*) {}
} // namespace ParadoxWriterDetail

// Writes path (a .DB name) and the .MB beside it. codePage goes into the header as it is (0: none).
inline void WriteParadox(const std::string& path, const std::vector<TFieldLayout>& columns,
                         const std::vector<TOldRow>& rows, int codePage = 1251) {
    using namespace ParadoxWriterDetail;
    pxdoc_t* doc = PX_new3(Quiet, Allocate, Reallocate, Release, nullptr);
    auto* fields = static_cast<pxfield_t*>(std::calloc(columns.size(), sizeof(pxfield_t)));
    for (size_t i = 0; i < columns.size(); ++i) {
        fields[i].px_fname = strdup(columns[i].Name);
        fields[i].px_ftype = columns[i].Type;
        fields[i].px_flen = columns[i].Length;
    }
    if (PX_create_file(doc, fields, int(columns.size()), path.c_str(), pxfFileTypNonIndexDB) < 0)
        throw std::runtime_error("pxlib cannot create " + path);
    std::string mb = path.substr(0, path.size() - 3) + ".MB";
    if (PX_set_blob_file(doc, mb.c_str()) < 0)
        throw std::runtime_error("pxlib cannot create " + mb);
    // pxlib takes only a code page above 0; a header without one is made by writing 0 over it.
    if (codePage > 0)
        PX_set_value(doc, "codepage", float(codePage));
    for (const TOldRow& r : rows) {
        std::vector<char> data(size_t(PX_get_recordsize(doc)), 0);
        const std::string texts[] = {r.Id, r.Number, r.Name,   r.DateTime,   "",      "",
                                     "",   "",       r.Device, r.Conclusion, r.Probe, r.Slider};
        const std::optional<int> numbers[] = {{}, {}, {}, {}, {}, r.Width, r.Height, r.Step};
        int offset = 0;
        for (size_t i = 0; i < columns.size(); ++i) {
            char* at = data.data() + offset;
            if (columns[i].Type == pxfAlpha) {
                std::string raw = codePage == 866 ? EncodeCp866(texts[i]) : EncodeCp1251(texts[i]);
                if (!raw.empty())
                    PX_put_data_alpha(doc, at, columns[i].Length, raw.data());
            } else if (columns[i].Type == pxfLong && i < 8 && numbers[i]) {
                PX_put_data_long(doc, at, 4, *numbers[i]);
            } else if (columns[i].Type == pxfBLOb) {
                std::string bytes = r.Image;
                PX_put_data_blob(doc, at, columns[i].Length, bytes.data(), int(bytes.size()));
            } else if (columns[i].Type == pxfBytes) {
                std::string bytes = r.Image;
                bytes.resize(size_t(columns[i].Length), '\0');
                PX_put_data_bytes(doc, at, columns[i].Length, bytes.data());
            }
            offset += columns[i].Length;
        }
        if (PX_put_record(doc, data.data()) < 0)
            throw std::runtime_error("pxlib cannot write a row of " + path);
    }
    PX_close(doc);
    PX_delete(doc);
    if (codePage == 0) {
        std::FILE* f = std::fopen(path.c_str(), "r+b");
        const char none[2] = {0, 0};
        if (!f || std::fseek(f, 0x6A, SEEK_SET) != 0 || std::fwrite(none, 1, 2, f) != 2)
            throw std::runtime_error("cannot clear the code page of " + path);
        std::fclose(f);
    }
}

// Overwrites the header's row count (32 bits at offset 6), as a damaged or half-written table has it.
inline void SetHeaderRowCount(const std::string& path, int32_t count) {
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    const unsigned char bytes[4] = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16),
                                    uint8_t(count >> 24)};
    if (!f || std::fseek(f, 6, SEEK_SET) != 0 || std::fwrite(bytes, 1, 4, f) != 4)
        throw std::runtime_error("cannot set the row count of " + path);
    std::fclose(f);
}
