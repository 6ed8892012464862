#pragma once
// The text manifest kestactl pack builds package files from. One setting per line, "KEY VALUE";
// blank lines and lines starting with '#' are skipped; paths are relative to the manifest's folder.
//
//   type program|system|fpga      "*.pkg", "*.spg" or "*.arc" (one FPGA image record)
//   program-id N                  default 1 for system and fpga
//   version N                     in hundredths: 105 is 1.05
//   created YYYY-MM-DD HH:MM:SS   CreateTime; pack takes no time from the clock, so its output
//                                 depends on the manifest and the files alone
//   name-ru TEXT, name-en TEXT    UTF-8, stored as Windows-1251 (item 2)
//   body FILE                     item 1: the program body, the loader of a system package, or
//                                 the FPGA bitstream
//   compress-body yes|no          default no, yes for fpga
//   settings FILE                 item 4
//   archive SIZE [NUMBER [KIND]]  one line per archive, in order: item 3, and items 11 and 14
//                                 when any line gives a number or a kind
//   item ID FILE [compressed]     a further item of the current record
//   The program record holds items 0, 1, 2, 3, 11, 14, further items, then 4 (settings) last.
//   record KIND                   starts a further record: item 0 is a 22-byte header of that
//                                 kind with the package's program id and version; body,
//                                 compress-body and item lines that follow belong to it
#include "ByteVec.h"
#include "PackedDateTime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TManifestItem {
    int16_t Id = 0;
    std::string File;
    bool Compress = false;
};

struct TManifestArchive {
    int32_t Size = 0;
    std::optional<int32_t> Number;
    std::optional<int32_t> Kind;
};

struct TManifestRecord {
    uint16_t Kind = 0;
    std::string Body;
    std::optional<bool> CompressBody;
    std::vector<TManifestItem> Items;
};

struct TPackageManifest {
    std::string Type = "program";
    std::optional<uint16_t> ProgramId;
    uint16_t Version = 0;
    TPackedDateTime Created;
    std::string NameRu;
    std::string NameEn;
    std::string Settings;
    std::vector<TManifestArchive> Archives;
    // Records[0] is the program record (or the FPGA image record); its Kind is set by Type.
    std::vector<TManifestRecord> Records = std::vector<TManifestRecord>(1);

    uint16_t Id() const { return ProgramId.value_or(Type == "program" ? 0 : 1); }
};

// error names the line at fault.
bool ParseManifest(const std::string& text, TPackageManifest& manifest, std::string& error);
// Builds the file's bytes, reading the files the manifest names from folder.
bool BuildPackage(const TPackageManifest& manifest, const std::string& folder, TByteVec& out,
                  std::string& error);
