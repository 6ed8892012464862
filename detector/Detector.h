#pragma once
// The attached detector as the workstation sees it: the link (real or simulated), the identity
// record, accessors of both memories, the program list over memory 1, and whether an operation is
// running on it. The window and kestactl each hold one and reach the detector only through it.
#include "ArcFlash.h"
#include "DeviceInfo.h"
#include "Installer.h"
#include "LanguageId.h"
#include "Message.h"
#include "OperationJournal.h"
#include "ProgramList.h"
#include "SessionRecorder.h"
#include "UsbConnection.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class TSimSession;
class TSessionReplay;
class TDefragWaiter;

enum class TAttachState {
    Absent,   // nothing on the bus
    Unopened, // on the bus, but the device node could not be opened (access rights)
    NotReady, // answered the not-ready marker, or did not answer its state
    NoSystem, // ready, without a system program: identity only, no program list
    Ready,    // ready, identity and program list read
    Failed    // ready, but reading its identity or program list failed
};

class TDetector {
public:
    TDetector();
    ~TDetector();
    TDetector(const TDetector&) = delete;
    TDetector& operator=(const TDetector&) = delete;

    // Picks the link: the simulated detector kept in simulatorDir, or the USB bus through libusb
    // when simulatorDir is empty. A reason in error when there is no link; the detector then stays
    // absent.
    bool Open(const std::string& simulatorDir, std::string& error);
    // A detector that answers from the session recorded in path. A reason in error when the file
    // cannot be read.
    bool OpenReplay(const std::string& path, std::string& error);
    // The recording played, when the link is one.
    TSessionReplay* Replay() { return Replayed.get(); }
    // The simulated detector, when the link is one.
    TSimSession* Simulator() { return Sim.get(); }
    // Saves the simulated detector's state, if any.
    bool SaveSimulator(std::string& error);
    // Lets the device go (at close); what was read is forgotten.
    void Close();

    // The connection check: scans the bus and, when presence changed, attaches or forgets the
    // detector. True when presence changed.
    bool CheckConnection();
    // Reads the state word, the identity and the program list anew. Whatever an earlier detector
    // left is cleared first, so a failure leaves nothing of it.
    TAttachState Attach();
    // Forgets identity, sizes and programs.
    void Forget();
    // New accessors from the identity record, both views of memory 1 scanned anew. A damaged
    // chain leaves the list empty and throws.
    void LoadProgramStore();

    TAttachState State() const { return AttachState; }
    // Why the last attach ended Failed, NotReady without an answer, or Ready without a list.
    const TMessage& AttachError() const { return Error; }
    bool Present() const { return Usb.Connected; }
    // The identity record was read (the detector may still lack a system program).
    bool HasIdentity() const {
        return AttachState == TAttachState::Ready || AttachState == TAttachState::NoSystem;
    }
    // Install, update, removal and the production writes need a ready detector with a read
    // program list.
    bool ProgramsUsable() const { return AttachState == TAttachState::Ready && Programs.Loaded(); }
    int32_t SystemRecordAddress() const { return int32_t(::SystemRecordAddress(DevInfo.PageSize[0])); }

    // Writes a changed copy of the identity record whole; DevInfo takes it only when the write
    // succeeded. Refused (IDS_NoIdentity) when no record was read from this detector.
    void WriteIdentity(const std::function<void(TDeviceInfo&)>& change);

    // What the program operations need, over this detector; their reload rescans it.
    TInstallEnv InstallEnv(TPrompter& prompter, TDefragWaiter& waiter, TLanguageId language, bool verify,
                           std::string backupFolder);

    // One operation at a time. While one runs, device notices are remembered instead of handled:
    // the connection check would reload the program list and free the stores the operation holds.
    class TOperation {
    public:
        explicit TOperation(TDetector& detector);
        ~TOperation();
        TOperation(const TOperation&) = delete;
        TOperation& operator=(const TOperation&) = delete;

    private:
        TDetector& Detector;
    };
    bool Busy() const { return BusyDepth > 0; }
    // A device notice arrived while busy: remembered until TakeDeferredNotice.
    void DeferNotice() { NoticeWaiting = true; }
    bool NoticePending() const { return NoticeWaiting; }
    // True once after an operation ended with a notice remembered.
    bool TakeDeferredNotice();

    // Where program operations keep their journal (beside the settings); empty: none kept.
    std::string JournalFolder;
    // Told when a program or system operation on this detector ends (true: it completed), after
    // its journal: for a record of what was done kept beyond the journal file.
    std::function<void(const TOperationJournal&, bool)> OperationFinished;
    // An operation on this detector that was cut off, found at attach.
    std::optional<TOperationJournal> Interrupted;
    // What to tell the user about it: what was interrupted, what is held now, where the backup is.
    TMessage InterruptedReport(TLanguageId language);
    // Found at attach: the system record in memory 0 is not whole (an update cut off while it
    // rewrote it), and memory 1 holds no FPGA image although a system program is there.
    bool SystemRecordCut = false;
    bool FpgaImageMissing = false;
    // The system program's version, from the header of the whole system record the attach read;
    // a system update of this session sets it, one that failed leaves it unknown.
    std::optional<uint16_t> SystemVersion;
    // What the attach tells about the system software beside an interrupted operation: the cut
    // system record or the missing FPGA image with the way out; empty when neither.
    TMessage SystemSoftwareReport() const;

    // Writes every transfer to path from now on; the identity goes in at once when one was read.
    bool StartRecording(const std::string& path, const std::string& program, bool maskSerial,
                        std::string& error);
    // Ends the recording; a reason when it ended early (the file could not be written).
    std::string StopRecording();
    const TSessionRecorder& Recording() const { return Recorder; }

    TUSBConnection Usb;
    TDeviceInfo DevInfo;
    std::array<TArcFlash, 2> ArcFlash;
    TProgramList Programs;

private:
    void InitAccessors();
    void LookForJournal();
    void CheckSystemSoftware();

    std::unique_ptr<TSimSession> Sim;
    std::unique_ptr<TSessionReplay> Replayed;
    TSessionRecorder Recorder;
    TAttachState AttachState = TAttachState::Absent;
    TMessage Error;
    int BusyDepth = 0;
    bool NoticeWaiting = false;
};

// Short English name of a state, for kestactl and logs.
const char* AttachStateName(TAttachState state);
