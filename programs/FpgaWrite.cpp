#include "FpgaWrite.h"

#include "ArchiveHeader.h"
#include "ChainWriter.h"
#include "DeviceCommands.h"
#include "Error.h"
#include "Format.h"
#include "Items.h"
#include "OperationJournal.h"
#include "OperationRun.h"
#include "PackItems.h"
#include "ProgramList.h"
#include "RecordBackup.h"
#include "SpacePlanning.h"
#include "SystemFiles.h"
#include "UsbConnection.h"

#include <optional>

namespace {

TArchiveHeader HeaderOf(TArchive& store, int index) {
    uint8_t raw[TArchiveHeader::ByteSize] = {};
    ReadItem(store.Source, store.Records.at(size_t(index)).Address, 0, raw, sizeof raw);
    return TArchiveHeader::FromBytes(raw);
}

// CmdBeginExchange ... CmdEndExchange, unless the detector restarted its system in between.
class TFpgaExchange {
public:
    explicit TFpgaExchange(TUSBConnection& usb) : Usb(usb) {
        try {
            SendBeginExchange(Usb);
        } catch (const TDeviceError&) {
            // It may have heard the command although its answer was lost.
            Close();
            throw;
        }
    }
    ~TFpgaExchange() {
        if (Open)
            Close();
    }
    TFpgaExchange(const TFpgaExchange&) = delete;
    TFpgaExchange& operator=(const TFpgaExchange&) = delete;
    // CmdSystemUpdated went out: the restart ends the exchange on the detector's side.
    void Restarted() { Open = false; }

private:
    void Close() noexcept {
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                SendEndExchange(Usb);
                return;
            } catch (const TDeviceError&) {
                // The operation's own error already reaches the user.
            }
        }
    }
    TUSBConnection& Usb;
    bool Open = true;
};

} // namespace

int FindFpgaSlot(TArchive& store) {
    for (int i = 0; i < store.Count(); ++i) {
        TArchiveHeader h = HeaderOf(store, i);
        if (h.Kind == KindFpgaImage && h.ProgramId == 1)
            return i;
    }
    return -1;
}

TFpgaOutcome WriteFpgaRecord(TInstallEnv& env, TByteVec record, const std::string& path) {
    // Every caller, not only the pages that grey out their buttons: the list's views are used below.
    if (!env.Programs.Loaded())
        throw TKestaError(TMessage("IDS_NoProgramList"));
    TPackItems package;
    package.LoadImageRecord(std::move(record), env.PageSize1);
    TArchive& store = *env.Programs.StoreView;
    int slot = FindFpgaSlot(store);
    if (slot < 0 && !env.Prompter.AskOkCancel(TMessage("IDS_FpgaWriteNew", {path})))
        return TFpgaOutcome::Abandoned;
    int64_t need = package.TotalSize();
    int64_t freed = slot < 0 ? 0 : store.Records[size_t(slot)].Length;
    if (!CheckFreeSpace(store, need, freed, path, env.Prompter))
        return TFpgaOutcome::Abandoned;
    // Asked before anything is removed, so a declined defragmentation leaves the old image in place.
    bool defragment = store.TailSpace() < need;
    if (defragment && !env.Prompter.AskOkCancel(TMessage("IDS_StartDefrag", {path})))
        return TFpgaOutcome::Abandoned;

    TOperationJournal note;
    note.Operation = TJournalOperation::FpgaWrite;
    note.ProgramId = 1;
    uint16_t oldVersion = 0;
    if (slot >= 0) {
        TArchiveHeader old = HeaderOf(store, slot);
        oldVersion = old.Version;
        note.ToRemove.push_back(
            {uint32_t(store.Records[size_t(slot)].Address), uint32_t(store.Records[size_t(slot)].Length)});
    }
    note.OldVersion = oldVersion;
    uint8_t raw[TArchiveHeader::ByteSize] = {};
    if (ReadItem(package.Streams.at(0), 0, 0, raw, sizeof raw) >= 0)
        note.Version = TArchiveHeader::FromBytes(raw).Version;
    note.NameRu = note.NameEn = "FPGA";
    note.Source = path;
    note.RecordsToWrite = 1;
    note.BytesToWrite = uint64_t(need);
    // Run again after a cut-off write that removed the old image: its backup stays named.
    std::optional<TOperationJournal> cut = FindUnfinished(env.JournalFolder, env.Serial);
    if (slot < 0 && cut && cut->Operation == TJournalOperation::FpgaWrite) {
        note.OldVersion = cut->OldVersion;
        note.Backup = cut->Backup;
    }
    // Kept through any failure: with the old image gone, only this write run again gives the
    // detector one.
    TJournalScope journal(KeptJournalPlace(env), note);

    bool changed = false;
    std::string backup;
    try {
        if (slot >= 0) {
            backup = SaveRecordBackup(store, {slot}, env.BackupFolder,
                                      BackupFileName(env.Serial, "fpga-v" + FormatVersion(oldVersion)),
                                      env.Prompter);
            NoteJournalBackup(env.JournalFolder, env.Serial, backup);
            changed = true;
            store.RemoveRecord(int16_t(slot));
        }
        if (defragment) {
            changed = true;
            DefragmentAndReload(env);
        }
        env.Prompter.Pump();
        TProgressJob job{TMessage("IDS_PackageSink"), path, need};
        // A defragmentation reloads the views: the writer appends to the current one.
        TChainWriter writer(*env.Programs.StoreView, env.Verify);
        env.Prompter.RunWithProgress(job, [&] {
            try {
                WriteStreams(env, package, writer, ItemProgress(env.Prompter));
            } catch (...) {
                changed = changed || writer.Wrote();
                writer.TakeBack();
                throw;
            }
        });
        // The views are read while the detector still listens; it restarts at the notice.
        try {
            env.Reload();
        } catch (const TKestaError&) {
            // Left for the next attach: the write itself is done and verified.
        }
        SendNotice(env.Usb, SendSystemUpdated);
    } catch (...) {
        if (changed) {
            try {
                SendNotice(env.Usb, SendProgramsChanged);
            } catch (...) {
                // Gone: it reads its memory anew when it starts.
            }
        }
        if (!backup.empty())
            env.Prompter.ShowError(TMessage("IDS_BackupKept", {backup}));
        throw;
    }
    journal.Complete();
    if (!backup.empty())
        env.Prompter.ShowInfo(TMessage("IDS_BackupSaved", {backup}));
    return TFpgaOutcome::Written;
}

bool RunFpgaWrite(TInstallEnv& env, const std::string& path, uint16_t version) {
    // Converted or checked before anything is sent.
    TByteVec record = LoadFpgaFile(path, version, env.BackupFolder, &env.Prompter);
    TFpgaExchange exchange(env.Usb);
    if (WriteFpgaRecord(env, std::move(record), path) != TFpgaOutcome::Written)
        return false;
    exchange.Restarted();
    return true;
}
