/*
 * Turns a manifest's text into a TPackageManifest and then into package bytes. ParseManifest feeds
 * each "key value" line to Apply, which fills either package-wide fields or the most recent
 * record, so a line's place after a "record" line decides which record it belongs to. BuildPackage
 * then writes R0, or the single FPGA record, item by item. It closes each record by storing its
 * total size in its first four bytes and appends the further records in manifest order. Named
 * files are read only while building, never while parsing.
 */
#include "PackageManifest.h"

#include "ArchiveHeader.h"
#include "Cp1251.h"
#include "Error.h"
#include "LittleEndian.h"
#include "PackItems.h"
#include "ProgramHeader.h"
#include "RecordBuilding.h"
#include "StreamFiles.h"

#include <charconv>
#include <filesystem>
#include <sstream>

namespace {

bool Number(const std::string& text, int64_t low, int64_t high, int64_t& value) {
    // The whole text must be a number. from_chars stops at the first non-digit, so "12a" leaves
    // end short of the text and is refused, as are a leading '+' and leading spaces.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

bool YesNo(const std::string& text, bool& value) {
    // Only these lowercase words are accepted; "Yes" or "1" fail.
    if (text != "yes" && text != "no")
        return false;
    value = text == "yes";
    return true;
}

bool DateTime(const std::string& text, TPackedDateTime& value) {
    int y, mo, d, h, mi, s;
    char tail;
    // The trailing %c turns any character after the seconds into a seventh field. Only a text that
    // ends right after the seconds gives exactly 6.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
        return false;
    if (y < 2000 || y > 2063 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 ||
        h < 0 || mi < 0 || s < 0)
        return false;
    value = TPackedDateTime::Pack(y, mo, d, h, mi, s);
    return true;
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// Applies one "key value" line; false with error on a bad value.
bool Apply(TPackageManifest& m, const std::string& key, const std::string& value, std::string& error) {
    // Records starts with one element and only grows, so back() is always valid; before any
    // "record" line it is the program record.
    TManifestRecord& record = m.Records.back();
    int64_t n = 0;
    std::vector<std::string> w = Words(value);
    if (key == "type") {
        if (value != "program" && value != "system" && value != "fpga")
            return error = "type is program, system or fpga", false;
        m.Type = value;
    } else if (key == "program-id") {
        if (!Number(value, 0, 0xFFFF, n))
            return error = "program-id is a number 0..65535", false;
        m.ProgramId = uint16_t(n);
    } else if (key == "version") {
        if (!Number(value, 0, 0xFFFF, n))
            return error = "version is a number 0..65535 (hundredths)", false;
        m.Version = uint16_t(n);
    } else if (key == "created") {
        if (!DateTime(value, m.Created))
            return error = "created is YYYY-MM-DD HH:MM:SS, years 2000..2063", false;
    } else if (key == "name-ru") {
        m.NameRu = value;
    } else if (key == "name-en") {
        m.NameEn = value;
    } else if (key == "body") {
        record.Body = value;
    } else if (key == "compress-body") {
        bool yes = false;
        if (!YesNo(value, yes))
            return error = "compress-body is yes or no", false;
        record.CompressBody = yes;
    } else if (key == "settings") {
        m.Settings = value;
    } else if (key == "archive") {
        TManifestArchive a;
        int64_t size = 0, number = 0, kind = 0;
        // Takes one to three words: the size, then an optional number and kind. Each is left unset
        // when not given, so BuildPackage can tell whether to write the numbers and kinds items.
        // "archive 4096 7" sets Number 7 and leaves Kind empty.
        if (w.empty() || w.size() > 3 || !Number(w[0], 0, 0x7FFF0000, size) ||
            (w.size() > 1 && !Number(w[1], INT32_MIN, INT32_MAX, number)) ||
            (w.size() > 2 && !Number(w[2], INT32_MIN, INT32_MAX, kind)))
            return error = "archive is SIZE [NUMBER [KIND]]", false;
        a.Size = int32_t(size);
        if (w.size() > 1)
            a.Number = int32_t(number);
        if (w.size() > 2)
            a.Kind = int32_t(kind);
        m.Archives.push_back(a);
    } else if (key == "item") {
        TManifestItem item;
        // Takes exactly ID and FILE, or those plus the word "compressed". FILE is one word, so a
        // path with spaces cannot be named here.
        if (w.size() < 2 || w.size() > 3 || !Number(w[0], INT16_MIN, INT16_MAX, n) ||
            (w.size() == 3 && w[2] != "compressed"))
            return error = "item is ID FILE [compressed]", false;
        item.Id = int16_t(n);
        item.File = w[1];
        item.Compress = w.size() == 3;
        record.Items.push_back(item);
    } else if (key == "record") {
        if (!Number(value, 0, 0xFFFF, n))
            return error = "record is followed by the kind of its header", false;
        // The new record becomes the target of the body, compress-body and item lines that follow.
        m.Records.emplace_back().Kind = uint16_t(n);
    } else {
        return error = "unknown setting '" + key + "'", false;
    }
    return true;
}

bool ReadFile(const std::string& folder, const std::string& name, TByteVec& out, std::string& error) {
    TArcStream s;
    // Names are joined to folder with std::filesystem's operator/, so an absolute name replaces
    // folder.
    std::string path = (std::filesystem::path(folder) / name).string();
    if (AppendFile(s, path) < 0)
        return error = "cannot read " + path, false;
    out = std::move(s.Bytes);
    return true;
}

// Writes one 4-byte entry per archive from field(archive, index), so two archives give 8 bytes.
// The cast to uint32_t keeps the bit pattern of negative numbers.
TByteVec Table(const std::vector<TManifestArchive>& archives, auto field) {
    TByteVec b(archives.size() * 4);
    for (size_t i = 0; i < archives.size(); ++i)
        PutU32(&b[i * 4], uint32_t(field(archives[i], i)));
    return b;
}

void AppendBytes(TArcStream& s, int16_t id, const TByteVec& data, bool compress = false) {
    AppendItem(s, id, data.data(), data.size(), compress);
}

bool AppendRecordItems(TArcStream& s, const TManifestRecord& r, bool compressBody, const std::string& folder,
                       std::string& error) {
    TByteVec data;
    // The body's compression comes from the record's compress-body line, else from compressBody;
    // BuildPackage passes true there only for an FPGA image.
    if (!r.Body.empty()) {
        if (!ReadFile(folder, r.Body, data, error))
            return false;
        AppendBytes(s, ItemBody, data, r.CompressBody.value_or(compressBody));
    }
    for (const TManifestItem& item : r.Items) {
        if (!ReadFile(folder, item.File, data, error))
            return false;
        AppendBytes(s, item.Id, data, item.Compress);
    }
    return true;
}

void AppendArchiveHeader(TArcStream& s, uint16_t kind, const TPackageManifest& m) {
    TArchiveHeader h;
    h.Kind = kind;
    h.ProgramId = m.Id();
    h.Version = m.Version;
    auto b = h.Bytes();
    AppendItem(s, ItemHeader, b.data(), b.size());
}

void Close(TArcStream& s, TByteVec& out) {
    // Must run after the record's last item. The size written into the first four bytes is the
    // stream's whole length, which is the Length that ReadPackageLayout walks by.
    PutU32(s.Bytes.data(), uint32_t(s.Bytes.size()));
    out.insert(out.end(), s.Bytes.begin(), s.Bytes.end());
}

} // namespace

bool ParseManifest(const std::string& text, TPackageManifest& manifest, std::string& error) {
    manifest = TPackageManifest();
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Counted before any skipping, so error messages give the line number as an editor shows
        // it.
        ++number;
        // Lines from a file with CRLF endings keep the '\r', which would otherwise end up in the
        // last value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Lines holding only spaces or tabs are skipped, and so are comment lines, even after
        // leading whitespace.
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        size_t split = line.find_first_of(" \t", start);
        std::string key = line.substr(start, split == std::string::npos ? std::string::npos : split - start);
        std::string value;
        // The value runs from the first non-blank after the key to the last non-blank of the line,
        // keeping inner spaces: "name-en  Big  Box " gives "Big  Box". A key alone gives an empty
        // value.
        if (split != std::string::npos) {
            size_t v = line.find_first_not_of(" \t", split);
            size_t e = line.find_last_not_of(" \t");
            if (v != std::string::npos)
                value = line.substr(v, e - v + 1);
        }
        std::string why;
        if (!Apply(manifest, key, value, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
    }
    // A body line after a "record" line fills that record, so the program's own body must come
    // before the first record line.
    if (manifest.Records[0].Body.empty()) {
        error = "the manifest names no body file";
        return false;
    }
    if (manifest.Type == "fpga" && manifest.Records.size() > 1) {
        error = "an fpga image is a single record";
        return false;
    }
    return true;
}

bool BuildPackage(const TPackageManifest& m, const std::string& folder, TByteVec& out, std::string& error) {
    out.clear();
    try {
        TArcStream r0(true);
        // An FPGA image is one record: an archive header of KindFpgaImage, then the body
        // (compressed unless compress-body says no), then the item lines.
        if (m.Type == "fpga") {
            AppendArchiveHeader(r0, KindFpgaImage, m);
            if (!AppendRecordItems(r0, m.Records[0], true, folder, error))
                return false;
            Close(r0, out);
            return true;
        }
        // The program and system types both get a KindProgram header and differ only in the
        // default program id from Id(). Records[0].Kind is not used here.
        TProgramHeader h;
        h.Kind = KindProgram;
        h.ProgramId = m.Id();
        h.Version = m.Version;
        h.CreateTime = m.Created;
        h.ArchiveCount = uint16_t(m.Archives.size());
        auto hb = h.Bytes();
        AppendItem(r0, ItemHeader, hb.data(), hb.size());
        // R0's items go through two calls so that the body comes right after the header while the
        // item lines follow the archive tables.
        if (!AppendRecordItems(r0, TManifestRecord{0, m.Records[0].Body, m.Records[0].CompressBody, {}},
                               false, folder, error))
            return false;
        // Names are stored Russian first, each ending in a NUL; two empty names give the two bytes
        // 0, 0.
        std::string ru = EncodeCp1251(m.NameRu), en = EncodeCp1251(m.NameEn);
        TByteVec names(ru.begin(), ru.end());
        names.push_back(0);
        names.insert(names.end(), en.begin(), en.end());
        names.push_back(0);
        AppendBytes(r0, ItemNames, names);
        AppendBytes(r0, ItemArchiveSizes, Table(m.Archives, [](auto& a, size_t) { return a.Size; }));
        auto any = [&](auto has) {
            for (auto& a : m.Archives)
                if (has(a))
                    return true;
            return false;
        };
        // Numbers and kinds are written only when some archive line gave one. A missing number
        // defaults to the archive's 1-based position, which is also what ReadPackageLayout assumes
        // when the numbers item is absent, and a missing kind defaults to 0.
        if (any([](auto& a) { return a.Number.has_value(); }))
            AppendBytes(r0, ItemArchiveNumbers, Table(m.Archives, [](auto& a, size_t i) {
                            return a.Number.value_or(int32_t(i + 1));
                        }));
        if (any([](auto& a) { return a.Kind.has_value(); }))
            AppendBytes(r0, ItemArchiveKinds,
                        Table(m.Archives, [](auto& a, size_t) { return a.Kind.value_or(0); }));
        if (!AppendRecordItems(r0, TManifestRecord{0, {}, {}, m.Records[0].Items}, false, folder, error))
            return false;
        // Settings last: once padded they end the record on a page boundary, so whatever follows
        // the program record on the device starts on one too.
        TByteVec settings;
        // A settings item is always written, and it is empty when no settings file is named.
        if (!m.Settings.empty() && !ReadFile(folder, m.Settings, settings, error))
            return false;
        AppendBytes(r0, ItemSettings, settings);
        Close(r0, out);
        // Further records follow R0 in manifest order, each with an archive header of its own Kind
        // and the package's id and version. Their body is uncompressed unless compress-body says
        // yes.
        for (size_t i = 1; i < m.Records.size(); ++i) {
            TArcStream r(true);
            AppendArchiveHeader(r, m.Records[i].Kind, m);
            if (!AppendRecordItems(r, m.Records[i], false, folder, error))
                return false;
            Close(r, out);
        }
    } catch (const TKestaError& e) {
        error = e.Message.Detail;
        return false;
    }
    return true;
}
