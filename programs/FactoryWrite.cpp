#include "FactoryWrite.h"

#include "ArcFlash.h"
#include "DeviceCommands.h"
#include "Error.h"
#include "Identity.h"
#include "LittleEndian.h"
#include "OperationJournal.h"
#include "OperationRun.h"
#include "PackItems.h"
#include "RecHeader.h"
#include "SystemFiles.h"
#include "SystemWrites.h"
#include "UsbConnection.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace {

TByteVec TestPattern() {
    TByteVec pattern(MemoryTestBytes);
    for (int i = 0; i < MemoryTestBytes / 2; ++i)
        PutU16(&pattern[size_t(2 * i)], uint16_t(i));
    return pattern;
}

// Puts back what the test overwrote; a memory that fails may refuse that too.
void PutBack(TUSBConnection& usb, const TByteVec (&saved)[2], int tested) noexcept {
    for (int m = 0; m < tested; ++m) {
        try {
            usb.WriteBlock(saved[m].data(), int(saved[m].size()), 0, uint16_t(m));
        } catch (...) {
            // Nothing more can be done for it here.
        }
    }
}

// The record whose geometry the write keeps: the one a cut factory write on this detector read
// before its memory test, when its journal is there, else the one read at attach.
TDeviceInfo RecordToKeep(const TFactoryEnv& env, std::optional<TOperationJournal>& earlier) {
    earlier = FindFactoryJournal(env.JournalFolder, env.Read.SerialNo, !GeometryPlausible(env.Read));
    if (earlier && earlier->Identity.size() == size_t(TDeviceInfo::Size)) {
        TDeviceInfo kept = TDeviceInfo::FromBytes(earlier->Identity.data());
        if (GeometryPlausible(kept))
            return kept;
    }
    return env.Read;
}

// Ends the exchange when the write stops before it is complete.
class TFactoryExchange {
public:
    explicit TFactoryExchange(TUSBConnection& usb) : Usb(usb) {
        try {
            SendBeginExchange(usb);
        } catch (const TDeviceError&) {
            // It may have heard the command although its answer was lost.
            Close();
            throw;
        }
    }
    ~TFactoryExchange() {
        if (Open)
            Close();
    }
    TFactoryExchange(const TFactoryExchange&) = delete;
    TFactoryExchange& operator=(const TFactoryExchange&) = delete;
    // CmdSystemUpdated has taken over.
    void Completed() { Open = false; }

private:
    void Close() noexcept {
        try {
            SendEndExchange(Usb);
        } catch (...) {
            // Gone: the detector starts without an exchange.
        }
    }
    TUSBConnection& Usb;
    bool Open = true;
};

} // namespace

TDeviceInfo FactoryIdentity(const TDeviceInfo& read, const TFactoryFields& fields) {
    TDeviceInfo fresh;
    fresh.Reserved0 = 0xFFFFFFFF;
    fresh.LoaderDataAddr = 0;
    fresh.Flags = 0x0012;
    SetSerialNumber(fresh, fields.Serial);
    SetManufactureDate(fresh, fields.Day, fields.Month, fields.Year);
    fresh.VersionA = read.VersionA; // the loader's version, which this write does not change
    SetHardwareVersion(fresh, fields.HardwareVersion);
    fresh.PageSize = read.PageSize;
    fresh.FlashSize = read.FlashSize;
    fresh.FPGAVersion = read.FPGAVersion;
    fresh.LoaderAddr = read.LoaderAddr;
    return fresh;
}

bool TestMemories(TUSBConnection& usb, TPrompter& prompter) {
    const TByteVec pattern = TestPattern();
    TByteVec saved[2];
    for (int m = 0; m < 2; ++m) {
        saved[m].assign(pattern.size(), 0xFF);
        usb.ReadBlock(saved[m].data(), int(saved[m].size()), 0, uint16_t(m));
    }
    for (int m = 0; m < 2; ++m) {
        TByteVec back(pattern.size(), 0xFF);
        try {
            usb.WriteBlock(pattern.data(), int(pattern.size()), 0, uint16_t(m));
            usb.ReadBlock(back.data(), int(back.size()), 0, uint16_t(m));
        } catch (...) {
            PutBack(usb, saved, m + 1);
            throw;
        }
        if (back != pattern) {
            PutBack(usb, saved, m + 1);
            prompter.ShowError(TMessage(m == 0 ? "IDS_UsbTestFailed" : "IDS_ArcFlashIsInvalid"));
            return false;
        }
    }
    return true;
}

bool FlashSystem(TFactoryEnv& env, const std::string& path, const TFactoryFields& fields,
                 TDeviceInfo* written) {
    TFactoryExchange exchange(env.Usb);
    if (!std::filesystem::is_regular_file(path)) {
        env.Prompter.ShowError(TMessage("IDS_FactoryFileMissing", {"загрузчика", path}));
        return false;
    }
    std::optional<TOperationJournal> earlier;
    const TDeviceInfo read = RecordToKeep(env, earlier);
    // The memory test needs its 4 kB in each memory.
    if (!GeometryPlausible(read) || read.FlashSize[0] < uint32_t(MemoryTestBytes) ||
        read.FlashSize[1] < uint32_t(MemoryTestBytes)) {
        env.Prompter.ShowError(TMessage("IDS_NoIdentity", {}, "the detector reports no page or flash sizes"));
        return false;
    }
    TArcFlash memory0(env.Usb), memory1(env.Usb);
    memory0.Init(0, uint16_t(read.PageSize[0]), int32_t(read.FlashSize[0]));
    memory1.Init(1, uint16_t(read.PageSize[1]), int32_t(read.FlashSize[1]));
    const int32_t systemAddress = int32_t(SystemRecordAddress(read.PageSize[0]));

    // Everything that can refuse the package does so before the memory test writes anything.
    TPackItems package;
    if (!package.LoadPackage(path, read.PageSize[1], false, env.Prompter))
        return false;
    const TArcStream& record = package.Streams.at(0);
    int64_t need0 = std::max<int64_t>(int64_t(record.Bytes.size()), record.DeclaredLength());
    int64_t room0 = int64_t(read.FlashSize[0]) - systemAddress;
    if (need0 > room0) {
        env.Prompter.ShowError(TMessage("IDS_SystemAreaTooSmall",
                                        {path, std::to_string(need0 / 1024), std::to_string(room0 / 1024)}));
        return false;
    }
    int64_t need1 = 0;
    for (size_t i = 1; i < package.Streams.size(); ++i)
        need1 += package.Streams[i].DeclaredLength();
    int64_t room1 = int64_t(read.FlashSize[1]) - 4; // the end mark behind the last record
    if (need1 > room1) {
        env.Prompter.ShowError(TMessage("IDS_NotEnaphArcSpace",
                                        {path, std::to_string(need1 / 1024), std::to_string(room1 / 1024)}));
        return false;
    }
    uint32_t loaderAddress = LoaderDataAddress(record.Bytes, uint32_t(systemAddress));

    // Before the test overwrites it: the record read is what a repeated write needs.
    TOperationJournal note;
    note.Operation = TJournalOperation::FactoryWrite;
    note.Serial = earlier ? earlier->Serial : read.SerialNo;
    note.NewSerial = fields.Serial;
    note.ProgramId = package.Header.ProgramId;
    note.Version = package.Header.Version;
    note.NameRu = note.NameEn = std::filesystem::path(path).filename().string();
    note.Source = path;
    note.RecordsToWrite = uint32_t(package.Streams.size());
    note.BytesToWrite = uint64_t(package.TotalSize());
    const auto readBytes = read.Bytes();
    note.Identity.assign(readBytes.begin(), readBytes.end());
    const bool journal = !env.JournalFolder.empty();
    if (journal)
        BeginJournal(env.JournalFolder, note);

    env.MemoryTestPassed = TestMemories(env.Usb, env.Prompter);
    if (!*env.MemoryTestPassed) {
        // The test put back what it overwrote: the detector is as it was.
        if (journal)
            EndJournal(env.JournalFolder, note.Serial);
        return false;
    }

    package.StampHeader();
    TDeviceInfo identity = FactoryIdentity(read, fields);
    WriteDeviceInfoVerified(env.Usb, identity);
    TProgressJob job{TMessage("IDS_PackageSink"), path, package.TotalSize()};
    env.Prompter.RunWithProgress(job, [&] {
        TProgress item = ItemProgress(env.Prompter);
        size_t count = package.Streams.size();
        env.Prompter.SetTotalProgress(0);
        WriteVerified(memory0, systemAddress, record.Bytes, env.Verify, item);
        env.Prompter.SetTotalProgress(int(100 / count));
        int32_t position = 0;
        for (size_t i = 1; i < count; ++i) {
            WriteVerified(memory1, position, package.Streams[i].Bytes, env.Verify, item);
            position += int32_t(package.Streams[i].DeclaredLength());
            env.Prompter.SetTotalProgress(int((i + 1) * 100 / count));
        }
        WriteVerified(memory1, position, TByteVec(4, 0xFF), env.Verify);
    });
    // The system counts as present only now that all of it is in place.
    WriteLoaderDataAddress(memory0, loaderAddress, env.Verify);
    identity.LoaderDataAddr = loaderAddress;
    SendNotice(env.Usb, SendSystemUpdated);
    exchange.Completed();
    if (journal)
        EndJournal(env.JournalFolder, note.Serial);
    if (written)
        *written = identity;
    return true;
}
