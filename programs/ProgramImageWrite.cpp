#include "ProgramImageWrite.h"

#include "Archive.h"
#include "ArchiveHeader.h"
#include "DeviceCommands.h"
#include "Error.h"
#include "Format.h"
#include "Items.h"
#include "OperationRun.h"
#include "StreamFiles.h"
#include "UsbConnection.h"

#include <algorithm>
#include <filesystem>

uint32_t DeviceProgramNumber(TArchive* store, uint16_t id) {
    if (!store)
        return 0;
    uint32_t number = 0;
    for (const TRecord& r : store->Records) {
        uint8_t raw[TArchiveHeader::ByteSize] = {};
        ReadItem(store->Source, r.Address, 0, raw, sizeof raw);
        TArchiveHeader h = TArchiveHeader::FromBytes(raw);
        if (h.Kind != KindProgram)
            continue;
        if (h.ProgramId == id)
            return number;
        ++number;
    }
    return number;
}

TImageTarget ProgramImageTarget(TUSBConnection& usb, TArchive* store, const TDeviceInfo& info, uint16_t id) {
    if (id == 0)
        return {0, info.LoaderAddr};
    return {1, QueryProgramAddr(usb, DeviceProgramNumber(store, id))};
}

void CheckImageTarget(const TImageTarget& target, uint64_t size, uint32_t memorySize, uint16_t id,
                      const std::string& path) {
    if (size == 0)
        throw TKestaError(TMessage("IDS_ImageEmpty", {path}));
    if (target.Address == NoImageAddress)
        throw TKestaError(TMessage("IDS_ImageNoTarget", {std::to_string(id)}));
    if (uint64_t(target.Address) + size > memorySize)
        throw TKestaError(
            TMessage("IDS_ImagePastEnd", {std::to_string(size), FormatHex(target.Address),
                                          std::to_string(target.MemID), std::to_string(memorySize)}));
}

void WriteProgramImage(TUSBConnection& usb, const TImageTarget& target, const TByteVec& image, bool verify,
                       const TProgress& progress) {
    std::vector<TProgress> steps = verify ? progress.Steps({90, 10}) : progress.Steps({100, 0});
    usb.WriteData(image.data(), int(image.size()), target.Address, target.MemID, steps[0].Function());
    if (!verify)
        return;
    TByteVec back(image.size());
    usb.ReadData(back, target.Address, target.MemID, steps[1].Function());
    auto differ = std::mismatch(back.begin(), back.end(), image.begin());
    if (differ.first != back.end()) {
        uint32_t at = target.Address + uint32_t(differ.first - back.begin());
        throw TDeviceError(TMessage("IDS_VerifyFailed", {FormatHex(at)},
                                    "memory " + std::to_string(target.MemID) + " differs from the image"));
    }
}

std::optional<TImageTarget> RunProgramImageWrite(TUSBConnection& usb, TArchive* store,
                                                 const TDeviceInfo& info, TPrompter& prompter, uint16_t id,
                                                 const std::string& path, bool verify) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        throw TKestaError(TMessage("IDS_FileNotFound", {path}));
    uint64_t size = std::filesystem::file_size(path, ec);
    if (ec)
        throw TKestaError(TMessage("IDS_FileNotFound", {path}, ec.message()));
    // Only the size is needed to refuse: a file far too large is never read.
    TImageTarget target = ProgramImageTarget(usb, store, info, id);
    uint32_t memorySize = info.FlashSize[target.MemID];
    CheckImageTarget(target, size, memorySize, id, path);
    TArcStream file;
    if (AppendFile(file, path, int64_t(size) + 1) < 0)
        throw TKestaError(TMessage("IDS_FileNotFound", {path}));
    // The file may have changed since its size was taken.
    CheckImageTarget(target, file.Bytes.size(), memorySize, id, path);
    if (!prompter.AskOkCancel(
            TMessage("IDS_SinkImageConfirm", {path, std::to_string(file.Bytes.size()),
                                              std::to_string(target.MemID), FormatHex(target.Address)})))
        return std::nullopt;
    TProgressJob job{TMessage("IDS_PackageSink"), path, int64_t(file.Bytes.size())};
    prompter.RunWithProgress(
        job, [&] { WriteProgramImage(usb, target, file.Bytes, verify, ItemProgress(prompter)); });
    return target;
}
