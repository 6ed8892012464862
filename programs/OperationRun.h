#pragma once
// What the program and system operations share on their way out: a notice to the detector sent
// once more when it is lost, and the failure path that tells the detector its memory changed and
// the user where the removed records were saved.
#include "DeviceCommands.h"
#include "Error.h"
#include "Installer.h"
#include "Message.h"
#include "OperationJournal.h"
#include "Progress.h"
#include "Prompter.h"
#include "UsbConnection.h"

#include <string>

// A notice (CmdProgramsChanged, CmdSystemUpdated) sent once more when it is lost on the way.
inline void SendNotice(TUSBConnection& usb, void (*send)(TUSBConnection&)) {
    try {
        send(usb);
    } catch (const TDeviceError&) {
        send(usb);
    }
}

inline void NotifyProgramsChanged(TUSBConnection& usb) {
    SendNotice(usb, SendProgramsChanged);
}

// The prompter's item bar as the progress of one record's write.
inline TProgress ItemProgress(TPrompter& prompter) {
    return TProgress([&prompter](int percent) { prompter.SetItemProgress(percent); });
}

// Where an operation on env's detector keeps its journal; a detector gone from the bus when the
// operation fails leaves it behind for the next attach.
inline TJournalPlace JournalPlace(TInstallEnv& env) {
    return {env.JournalFolder, env.Serial, [&env] { return !env.Usb.IsDevicePresent(); }, false,
            env.JournalFinished};
}

// The place of a system or FPGA write: its journal outlives every failure, since what such a write
// leaves half done (the system record, the FPGA image) only running it again mends; it goes when
// the write completes.
inline TJournalPlace KeptJournalPlace(TInstallEnv& env) {
    TJournalPlace place = JournalPlace(env);
    place.KeepOnFailure = true;
    return place;
}

// What one operation has done to the detector so far, for its failure path: whether memory 1
// may have changed, and the backup of the records it removed.
struct TOperationRun {
    explicit TOperationRun(TInstallEnv& env) : Env(env) {}
    TInstallEnv& Env;
    bool Changed = false;
    std::string Backup;
    // What names the backup after a failure: by default it says how to write the records back.
    const char* BackupMessage = "IDS_BackupKept";

    // The failure path: the detector (when still there) is told that its programs changed, and
    // the user where the removed records are. The error itself passes on to the caller.
    void Failed() noexcept {
        if (Changed) {
            try {
                NotifyProgramsChanged(Env.Usb);
            } catch (...) {
                // Gone: it reads its memory anew when it starts.
            }
        }
        if (!Backup.empty())
            Env.Prompter.ShowError(TMessage(BackupMessage, {Backup}));
    }
};
