// kestactl check-pkg: validates a package or FPGA image record as the installer would and lists
// its records, their items and the padded write streams.
#include "ArchiveHeader.h"
#include "Cp1251.h"
#include "Error.h"
#include "Format.h"
#include "Items.h"
#include "Json.h"
#include "LittleEndian.h"
#include "PackItems.h"
#include "PackageLayout.h"
#include "StreamFiles.h"
#include "TerminalPrompter.h"
#include "VerbOptions.h"
#include "Verbs.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace {

// Joins already serialised JSON objects with commas, without escaping; an empty list gives "[]".
std::string JsonArray(const std::vector<std::string>& objects) {
    std::string s = "[";
    for (size_t i = 0; i < objects.size(); ++i)
        s += (i ? "," : "") + objects[i];
    return s + "]";
}

// The two NUL-terminated names of item 2, decoded for reading.
std::pair<std::string, std::string> Names(TArcStream& file) {
    TByteVec data;
    // A failed read yields two empty names.
    if (ReadItemBytes(file, 0, ItemNames, data) < 0)
        return {};
    std::string all(data.begin(), data.end());
    size_t nul = all.find('\0');
    std::string ru = all.substr(0, nul);
    // Without any NUL the whole item is the Russian name and the English one is empty; the second
    // find trims the English name at its own terminator, so bytes "A\0B\0…" give "A" and "B".
    std::string en = nul == std::string::npos ? "" : all.substr(nul + 1);
    en = en.substr(0, en.find('\0'));
    return {DecodeCp1251(ru), DecodeCp1251(en)};
}

bool IsImageRecord(TArcStream& file) {
    uint8_t kind[2] = {};
    try {
        // A record counts as an FPGA image only when its header item begins with KindFpgaImage and
        // then 0; a failed or throwing read counts as a package.
        return ReadItem(file, 0, ItemHeader, kind, 2) >= 0 && kind[0] == KindFpgaImage && kind[1] == 0;
    } catch (const TKestaError&) {
        return false;
    }
}

bool EndsWithNoCase(const std::string& s, const std::string& tail) {
    if (s.size() < tail.size())
        return false;
    // Compares the tail with the end of s byte by byte through tolower on unsigned values, so
    // "CAB.SPG" ends with ".spg".
    return std::equal(tail.begin(), tail.end(), s.end() - long(tail.size()),
                      [](char a, char b) { return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b)); });
}

} // namespace

int CheckPkgVerb(TCliContext& ctx, const TArgs& input) {
    const char* usage = "check-pkg FILE [--page N]";
    TArgs args = input;
    std::string pageText, why;
    // Starts at 256; NumberOption rejects a --page outside 1..65535 with the range in the message.
    int64_t page = 256;
    if (!TakeVerbArgs(args, {{"--page", "N", &pageText, nullptr}}, why))
        return ctx.Usage(why, usage);
    if (!NumberOption(pageText, 1, 0xFFFF, page))
        return ctx.Usage("--page is a page size of 1..65535 bytes", usage);
    std::string path;
    if (!OneWord(args, path))
        return ctx.Usage("check-pkg takes one file", usage);
    // An empty word passes OneWord but is refused here.
    if (path.empty())
        return ctx.Usage("check-pkg needs a file", usage);
    TArcStream file;
    if (AppendFile(file, path) < 0) {
        ctx.Error("cannot read " + path);
        return ExitFailed;
    }
    TTerminalPrompter prompter;
    TPackItems pack;
    TPackageLayout layout;
    // The kind picks the path: an image record must pass CheckImageRecord and becomes one record
    // at offset 0, while a package goes through LoadPackageBytes, told from the file name whether
    // it ends in .spg, and ReadPackageLayout then lists its records.
    bool image = IsImageRecord(file);
    why.clear();
    if (image) {
        if (!CheckImageRecord(file, why)) {
            prompter.ShowError(TMessage("IDS_InvalidPackage", {}, why));
            return ExitFailed;
        }
        // The record's length is the 32-bit value GetU32 reads from the file's first four bytes.
        layout.Records.emplace_back(0, GetU32(file.Bytes.data()));
        pack.LoadImageRecord(file.Bytes, uint32_t(page));
    } else {
        if (!pack.LoadPackageBytes(file.Bytes, uint32_t(page), EndsWithNoCase(path, ".spg"), prompter))
            return ExitFailed;
        ReadPackageLayout(file, layout, why);
    }

    // The JSON object is built alongside the text lines and printed only at the end, and only with
    // ctx.Json.
    TJsonObject out;
    out.Add("file", path).Add("bytes", int64_t(file.Bytes.size())).Add("type", image ? "fpga" : "package");
    if (!ctx.Json)
        std::printf("%s: %zu bytes, %s\n", path.c_str(), file.Bytes.size(),
                    image ? "FPGA image record" : "valid package");
    if (image) {
        // The buffer is zero-filled before the header item is read into it.
        uint8_t b[TArchiveHeader::ByteSize] = {};
        ReadItem(file, 0, ItemHeader, b, sizeof b);
        TArchiveHeader h = TArchiveHeader::FromBytes(b);
        out.Add("kind", int(h.Kind)).Add("programId", int(h.ProgramId)).Add("version", int(h.Version));
        if (!ctx.Json)
            std::printf("Image: kind %u, program id %u, version %s\n", h.Kind, h.ProgramId,
                        FormatVersion(h.Version).c_str());
    } else {
        const TProgramHeader& h = pack.Header;
        auto [ru, en] = Names(file);
        out.Add("kind", int(h.Kind))
            .Add("programId", int(h.ProgramId))
            .Add("version", int(h.Version))
            .Add("created", h.CreateTime.Text())
            .Add("nameRu", ru)
            .Add("nameEn", en)
            .Add("archiveCount", int(h.ArchiveCount));
        std::vector<std::string> archives;
        // One object per archive from the parallel Numbers, Sizes and Kinds arrays at the same
        // index; the kind keeps its low byte only, so 0x0103 shows as 3.
        for (int i = 0; i < layout.Archives.Count(); ++i)
            archives.push_back(TJsonObject()
                                   .Add("number", int64_t(layout.Archives.Numbers[size_t(i)]))
                                   .Add("size", int64_t(layout.Archives.Sizes[size_t(i)]))
                                   .Add("kind", int64_t(layout.Archives.Kinds[size_t(i)] & 0xFF))
                                   .Text());
        out.AddRaw("archives", JsonArray(archives));
        if (!ctx.Json) {
            std::printf("Program: id %u, version %s, kind %u, created %s\n", h.ProgramId,
                        FormatVersion(h.Version).c_str(), h.Kind, h.CreateTime.Text().c_str());
            std::printf("Names: %s / %s\n", ru.c_str(), en.c_str());
            for (int i = 0; i < layout.Archives.Count(); ++i)
                std::printf("Archive %d: number %d, size %d bytes, kind %d\n", i,
                            layout.Archives.Numbers[size_t(i)], layout.Archives.Sizes[size_t(i)],
                            layout.Archives.Kinds[size_t(i)] & 0xFF);
        }
    }

    std::vector<std::string> records;
    for (size_t r = 0; r < layout.Records.size(); ++r) {
        auto [offset, length] = layout.Records[r];
        // Each record is copied into its own stream so ListItems addresses count from the record's
        // start; offset and length come from the layout.
        TArcStream record(TStreamVec(file.Bytes.begin() + offset, file.Bytes.begin() + offset + length));
        if (!ctx.Json)
            std::printf("Record %zu @%u: %u bytes\n", r, offset, length);
        std::vector<std::string> items;
        for (const TItemInfo& item : ListItems(record, 0)) {
            // Compressed data starts with its inflated length.
            bool word = item.Header.Compressed() && item.Header.Length >= 12;
            // A compressed item of at least 12 bytes reports the 32-bit inflated length stored 8
            // bytes after its address; any other item reports Length less those 8 bytes, so an
            // uncompressed item of Length 40 has 32 data bytes.
            uint32_t data = word ? GetU32(&record.Bytes[size_t(item.Address) + 8]) : item.Header.Length - 8;
            items.push_back(TJsonObject()
                                .Add("id", int(item.Header.Id))
                                .Add("offset", int64_t(item.Address))
                                .Add("length", int64_t(item.Header.Length))
                                .Add("flags", int(item.Header.Flags))
                                .Add("dataLength", int64_t(data))
                                .Text());
            if (!ctx.Json)
                std::printf("  item %d @%d: %u bytes, flags 0x%04X, %u data bytes%s\n", item.Header.Id,
                            item.Address, item.Header.Length, item.Header.Flags, data,
                            item.Header.Compressed() ? " (compressed)" : "");
        }
        records.push_back(TJsonObject()
                              .Add("offset", int64_t(offset))
                              .Add("length", int64_t(length))
                              .AddRaw("items", JsonArray(items))
                              .Text());
    }
    out.AddRaw("records", JsonArray(records));

    if (!ctx.Json)
        std::printf("Write streams (page %lld bytes):\n", static_cast<long long>(page));
    std::vector<std::string> streams;
    for (size_t i = 0; i < pack.Streams.size(); ++i) {
        const TArcStream& s = pack.Streams[i];
        // Each stream shows its declared Length beside the bytes it actually holds; incomplete
        // ones get the note that their archive room stays erased.
        bool complete = pack.IsComplete(int(i));
        streams.push_back(TJsonObject()
                              .Add("length", int64_t(s.DeclaredLength()))
                              .Add("bytes", int64_t(s.ByteCount()))
                              .Add("complete", complete)
                              .Text());
        if (!ctx.Json)
            std::printf("  %zu: Length %u, %zu bytes held%s\n", i, s.DeclaredLength(), s.ByteCount(),
                        complete ? "" : " (archive room stays erased)");
    }
    // The page size and total are written last, after every stream.
    out.Add("pageSize", page).AddRaw("streams", JsonArray(streams)).Add("totalSize", pack.TotalSize());
    if (ctx.Json)
        std::cout << out.Text() << "\n";
    else
        std::printf("Total in memory 1: %lld bytes\n", static_cast<long long>(pack.TotalSize()));
    return ExitDone;
}
