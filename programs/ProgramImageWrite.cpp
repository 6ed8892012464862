/*
 * Writes a raw image file straight into device memory in place of a program. RunProgramImageWrite
 * takes the target from ProgramImageTarget and the allowed area from ProgramImageArea. It refuses
 * by size alone through CheckImageTarget before reading the file; after the user confirms,
 * WriteProgramImage writes and, if asked, reads back. Program records are found by walking the
 * store's chain and reading the header item of each record.
 */
#include "ProgramImageWrite.h"

#include "Archive.h"
#include "ArchiveHeader.h"
#include "DeviceCommands.h"
#include "Error.h"
#include "Format.h"
#include "Items.h"
#include "OperationRun.h"
#include "PackItems.h"
#include "StreamFiles.h"
#include "UsbConnection.h"

#include <algorithm>
#include <filesystem>

namespace {

// The first live program record with ProgramId id, in chain order, and its number among the
// program records before it.
struct TProgramRecord {
    uint32_t Number = 0;
    int32_t Address = -1;
};

// Only KindProgram records are counted, and the walk stops at the first one with the id: a chain
// of program 5, an archive, then program 7 gives Number 1 for id 7. When none matches, Address
// stays -1 and Number is the count of all program records. A null store gives 0 and -1.
TProgramRecord FindProgramRecord(TArchive* store, uint16_t id) {
    TProgramRecord found;
    if (!store)
        return found;
    for (const TRecord& r : store->Records) {
        uint8_t raw[TArchiveHeader::ByteSize] = {};
        ReadItem(store->Source, r.Address, 0, raw, sizeof raw);
        TArchiveHeader h = TArchiveHeader::FromBytes(raw);
        if (h.Kind != KindProgram)
            continue;
        if (h.ProgramId == id) {
            found.Address = r.Address;
            return found;
        }
        ++found.Number;
    }
    return found;
}

// Ranges are half-open: [10, 20) and [20, 30) do not overlap.
bool Overlap(uint64_t start, uint64_t end, uint64_t otherStart, uint64_t otherEnd) {
    return start < otherEnd && otherStart < end;
}

} // namespace

uint32_t DeviceProgramNumber(TArchive* store, uint16_t id) {
    return FindProgramRecord(store, id).Number;
}

TImageArea ProgramImageArea(TArchive* store, const TDeviceInfo& info, const TImageTarget& target,
                            uint16_t id) {
    // In memory 0 the area is the whole flash, from 0 to its size; CheckImageTarget then keeps the
    // image off the device info and the system header.
    if (target.MemID == 0)
        return {0, info.FlashSize[0]};
    TProgramRecord record = FindProgramRecord(store, id);
    if (record.Address < 0)
        return {};
    // The area comes from the first body item whose Length covers its own header and runs from the
    // item's data to the item's end. With no such record or item, a default-built TImageArea is
    // returned.
    for (const TItemInfo& item : ListItems(store->Source, record.Address)) {
        // As stored: the detector's area is the item's bytes behind its header, compressed or not.
        if (item.Header.Id == ItemBody && item.Header.Length >= uint32_t(TRecHeader::ByteSize))
            return {uint32_t(item.DataAddress()), uint32_t(item.Address) + item.Header.Length};
    }
    return {};
}

TImageTarget ProgramImageTarget(TUSBConnection& usb, TArchive* store, const TDeviceInfo& info, uint16_t id) {
    // Id 0 is the system program, written to memory 0 at the loader address. Any other id goes to
    // memory 1 at the address the device reports for the program's position among program records.
    if (id == 0)
        return {0, info.LoaderAddr};
    return {1, QueryProgramAddr(usb, DeviceProgramNumber(store, id))};
}

void CheckImageTarget(const TImageTarget& target, const TImageArea& area, uint64_t size,
                      uint32_t systemAddress, uint16_t id, const std::string& path) {
    // All checks here work on sizes alone, so they can run before the file is read.
    if (size == 0)
        throw TKestaError(TMessage("IDS_ImageEmpty", {path}));
    if (target.Address == NoImageAddress)
        throw TKestaError(TMessage("IDS_ImageNoTarget", {std::to_string(id)}));
    // end is 64-bit, so an image near the top of the 32-bit address space cannot wrap around to a
    // small value.
    const uint64_t start = target.Address, end = start + size;
    if (target.MemID != 0) {
        // Anywhere else in memory 1 is the chain: headers, other programs, archives.
        if (start < area.Start || start >= area.End)
            throw TKestaError(
                TMessage("IDS_ImageOutsideArea", {FormatHex(target.Address), std::to_string(id)}));
        // Example: with an area [1000, 1400), an address of 1100 and 400 bytes, the image ends at
        // 1500 and is refused, reporting 300 bytes of room.
        if (end > area.End)
            throw TKestaError(TMessage("IDS_ImageAreaTooSmall", {std::to_string(size), std::to_string(id),
                                                                 std::to_string(area.End - target.Address),
                                                                 FormatHex(target.Address)}));
        return;
    }
    // Memory 0 has no start check. The image must miss the device info at the start of memory and
    // the system record's header at systemAddress, and it must end within the flash.
    if (Overlap(start, end, 0, uint64_t(TDeviceInfo::Size)) ||
        Overlap(start, end, systemAddress, uint64_t(systemAddress) + SystemHeaderBytes))
        throw TKestaError(TMessage("IDS_ImageOverSystem", {std::to_string(size), FormatHex(target.Address)}));
    if (end > area.End)
        throw TKestaError(
            TMessage("IDS_ImagePastEnd", {std::to_string(size), FormatHex(target.Address),
                                          std::to_string(target.MemID), std::to_string(area.End)}));
}

void WriteProgramImage(TUSBConnection& usb, const TImageTarget& target, const TByteVec& image, bool verify,
                       const TProgress& progress) {
    // With verify, 90% of the progress goes to writing and 10% to reading back; without it,
    // writing takes all of it.
    std::vector<TProgress> steps = verify ? progress.Steps({90, 10}) : progress.Steps({100, 0});
    usb.WriteData(image.data(), int(image.size()), target.Address, target.MemID, steps[0].Function());
    if (!verify)
        return;
    TByteVec back(image.size());
    usb.ReadData(back, target.Address, target.MemID, steps[1].Function());
    // back and image have the same length, so mismatch needs only back's range; the device address
    // of the first differing byte is reported.
    auto differ = std::mismatch(back.begin(), back.end(), image.begin());
    if (differ.first != back.end()) {
        uint32_t at = target.Address + uint32_t(differ.first - back.begin());
        throw TDeviceError(TMessage("IDS_VerifyFailed", {FormatHex(at)},
                                    "memory " + std::to_string(target.MemID) + " differs from the image"));
    }
}

std::optional<TImageTarget> RunProgramImageWrite(TUSBConnection& usb, TArchive* store,
                                                 const TDeviceInfo& info, TPrompter& prompter, uint16_t id,
                                                 const std::string& path, bool verify,
                                                 const TJournalPlace& journal) {
    std::error_code ec;
    // The error_code overloads keep filesystem errors from throwing; a missing file, or one that
    // is not regular, is reported as not found.
    if (!std::filesystem::is_regular_file(path, ec))
        throw TKestaError(TMessage("IDS_FileNotFound", {path}));
    uint64_t size = std::filesystem::file_size(path, ec);
    if (ec)
        throw TKestaError(TMessage("IDS_FileNotFound", {path}, ec.message()));
    // Only the size is needed to refuse: a file far too large is never read.
    TImageTarget target = ProgramImageTarget(usb, store, info, id);
    const TImageArea area = ProgramImageArea(store, info, target, id);
    const uint32_t systemAddress = SystemRecordAddress(info.PageSize[0]);
    CheckImageTarget(target, area, size, systemAddress, id, path);
    TArcStream file;
    if (AppendFile(file, path, int64_t(size) + 1) < 0)
        throw TKestaError(TMessage("IDS_FileNotFound", {path}));
    // The file may have changed since its size was taken.
    CheckImageTarget(target, area, file.Bytes.size(), systemAddress, id, path);
    // Cancelling returns nullopt before the journal is begun and before any byte is written.
    if (!prompter.AskOkCancel(
            TMessage("IDS_SinkImageConfirm", {path, std::to_string(file.Bytes.size()),
                                              std::to_string(target.MemID), FormatHex(target.Address)})))
        return std::nullopt;
    TOperationJournal note;
    note.Operation = TJournalOperation::ProgramImage;
    note.Serial = journal.Serial;
    note.ProgramId = id;
    note.Source = path;
    note.RecordsToWrite = 0;
    note.BytesToWrite = file.Bytes.size();
    note.MemID = target.MemID;
    note.Address = target.Address;
    // The journal is begun before the write and ended only when the write returns; if the write
    // throws, the begun entry is left as it is.
    if (!journal.Folder.empty())
        BeginJournal(journal.Folder, note);
    TProgressJob job{TMessage("IDS_PackageSink"), path, int64_t(file.Bytes.size())};
    prompter.RunWithProgress(
        job, [&] { WriteProgramImage(usb, target, file.Bytes, verify, ItemProgress(prompter)); });
    if (!journal.Folder.empty())
        EndJournal(journal.Folder, journal.Serial);
    return target;
}
