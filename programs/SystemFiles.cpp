/*
 * Prepares system software files on disk. ReadWholeFile turns an unreadable path into
 * IDS_FileNotFound for every entry point. A bitstream is wrapped into a two-item record whose
 * first four bytes are then set to its total length. BuildFpgaRecord and LoadFpgaFile save that
 * record beside the bitstream, or elsewhere, while a ready record is checked with CheckImageRecord
 * instead. ExtractLoader takes the loader item from a package's first record, SaveFileWhole writes
 * through a ".part" file and a rename, and LoaderDataAddress places the loader's data in memory 0.
 */
#include "SystemFiles.h"

#include "ArcStream.h"
#include "ArchiveHeader.h"
#include "Error.h"
#include "Items.h"
#include "LittleEndian.h"
#include "PackItems.h"
#include "PackageLayout.h"
#include "RecHeader.h"
#include "RecordBuilding.h"
#include "StreamFiles.h"

#include <filesystem>
#include <fstream>

namespace {

TByteVec ReadWholeFile(const std::string& path) {
    TArcStream s;
    std::error_code ec;
    // The error_code overload keeps a bad path from throwing filesystem_error; a folder fails the
    // regular-file test too.
    if (!std::filesystem::is_regular_file(path, ec) || AppendFile(s, path) < 0)
        throw TKestaError(TMessage("IDS_FileNotFound", {path}, "cannot read " + path));
    return std::move(s.Bytes);
}

} // namespace

TByteVec MakeFpgaRecord(const TByteVec& bitstream, uint16_t version) {
    TArcStream r(true);
    TArchiveHeader h;
    h.Kind = KindFpgaImage;
    h.ProgramId = 1;
    h.Version = version;
    auto hb = h.Bytes();
    AppendItem(r, ItemHeader, hb.data(), hb.size());
    AppendItem(r, ItemBody, bitstream.data(), bitstream.size(), true);
    // Must follow the last AppendItem: the Length field at offset 0 then counts the whole record,
    // headers included.
    PutU32(r.Bytes.data(), uint32_t(r.Bytes.size()));
    return std::move(r.Bytes);
}

TByteVec BuildFpgaRecord(const std::string& bitstreamPath, uint16_t version, std::string arcPath) {
    TByteVec record = MakeFpgaRecord(ReadWholeFile(bitstreamPath), version);
    // An empty arcPath becomes the bitstream's path with ".arc", e.g. "fw/top.rbf" gives
    // "fw/top.arc".
    if (arcPath.empty())
        arcPath = std::filesystem::path(bitstreamPath).replace_extension(".arc").string();
    if (!SaveFileWhole(record, arcPath))
        throw TKestaError(TMessage("IDS_FileWriteFailed", {arcPath}, "cannot write " + arcPath));
    return record;
}

bool IsFpgaBitstream(const std::string& path) {
    return std::filesystem::path(path).extension().string() == ".rbf";
}

TByteVec LoadFpgaFile(const std::string& path, uint16_t version, const std::string& fallbackFolder,
                      TPrompter* prompter) {
    // Without a prompter nothing can report a fallback, so an unsaved copy throws as in
    // BuildFpgaRecord.
    if (IsFpgaBitstream(path) && !prompter)
        return BuildFpgaRecord(path, version);
    if (IsFpgaBitstream(path)) {
        TByteVec record = MakeFpgaRecord(ReadWholeFile(path), version);
        namespace fs = std::filesystem;
        std::string beside = fs::path(path).replace_extension(".arc").string();
        if (SaveFileWhole(record, beside))
            return record;
        if (!fallbackFolder.empty()) {
            std::error_code ec;
            // Errors here are ignored; the save below reports any failure.
            fs::create_directories(fallbackFolder, ec);
            // Only the folder changes: with fallback folder "copies", "fw/top.arc" becomes
            // "copies/top.arc".
            std::string elsewhere = (fs::path(fallbackFolder) / fs::path(beside).filename()).string();
            if (SaveFileWhole(record, elsewhere)) {
                prompter->ShowInfo(TMessage("IDS_FpgaCopyElsewhere", {beside, elsewhere}));
                return record;
            }
        }
        prompter->ShowInfo(TMessage("IDS_FpgaCopyNotSaved", {beside}));
        return record;
    }
    // Any other extension is taken as a ready record, and CheckImageRecord's reason goes into the
    // error detail.
    TArcStream record(ReadWholeFile(path));
    std::string why;
    if (!CheckImageRecord(record, why))
        throw TKestaError(TMessage("IDS_InvalidPackage", {}, path + ": " + why));
    return std::move(record.Bytes);
}

TByteVec ExtractLoader(const std::string& packagePath) {
    TArcStream file(ReadWholeFile(packagePath));
    // The record's own Length bounds the item walk; a file shorter than it is cut at its end.
    // What is damaged is the file, never the detector's memory: the message says so.
    if (file.Bytes.size() < size_t(TRecHeader::ByteSize) ||
        GetU32(file.Bytes.data()) < uint32_t(TRecHeader::ByteSize) ||
        GetU32(file.Bytes.data()) > file.Bytes.size())
        throw TKestaError(TMessage("IDS_InvalidPackageFile", {packagePath}, "no whole record at offset 0"));
    TByteVec loader;
    try {
        // A record with no item 1 returns an empty loader rather than an error.
        if (FindItem(file, 0, ItemBody) >= 0)
            ReadItemBytes(file, 0, ItemBody, loader);
    } catch (const TKestaError& e) {
        // Rethrown under the package's path so the message blames the file, keeping the walk's own
        // detail.
        throw TKestaError(TMessage("IDS_InvalidPackageFile", {packagePath}, e.Message.Detail));
    }
    return loader;
}

bool SaveFileWhole(const TByteVec& bytes, const std::string& path) {
    // "a.arc" is written as "a.arc.part"; trunc overwrites a leftover from an earlier failure.
    std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // close flushes, so the check below catches both a failed write and a failed flush.
        if (out)
            out.close();
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(temporary, ec);
            return false;
        }
    }
    std::error_code ec;
    // On a failed rename the temporary file is removed and any older file at path stays as it was.
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

uint32_t LoaderDataAddress(const TByteVec& r0, uint32_t systemRecordAddress) {
    TArcStream s(r0);
    int32_t item = FindItem(s, 0, ItemBody);
    if (item < 0)
        throw TKestaError(TMessage("IDS_InvalidPackage", {}, "system program record without item 1"));
    // item is the offset FindItem gives, and adding TRecHeader::ByteSize reaches the item's data.
    // With the record at 4096 and item 1 at offset 40, the result is 4096 + 40 + ByteSize - 10, in
    // uint32_t arithmetic.
    return systemRecordAddress + uint32_t(item + TRecHeader::ByteSize) - 10;
}
