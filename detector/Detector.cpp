#include "Detector.h"

#include "ArchiveHeader.h"
#include "DeviceCommands.h"
#include "Error.h"
#include "Format.h"
#include "FpgaWrite.h"
#include "InterruptedOperation.h"
#include "Items.h"
#include "ProgramHeader.h"
#include "SessionReplay.h"
#include "SimStore.h"
#include "SystemUpdate.h"

#include <algorithm>

TDetector::TDetector() : ArcFlash{TArcFlash(Usb), TArcFlash(Usb)} {}

TDetector::~TDetector() {
    Usb.Close();
    StopRecording();
}

bool TDetector::Open(const std::string& simulatorDir, std::string& error) {
    if (!simulatorDir.empty()) {
        auto sim = std::make_unique<TSimSession>(simulatorDir);
        if (!sim->Open(error))
            return false;
        Sim = std::move(sim);
        Usb.SetApi(Sim->Api());
        return true;
    }
    const TUsbApi* api = LoadLibUsb(error);
    if (!api)
        return false;
    Usb.SetApi(api);
    return true;
}

bool TDetector::OpenReplay(const std::string& path, std::string& error) {
    TSessionRecording recording;
    if (!ReadSessionFile(path, recording, error))
        return false;
    Replayed = std::make_unique<TSessionReplay>(std::move(recording));
    Usb.SetApi(Replayed->Api());
    return true;
}

bool TDetector::StartRecording(const std::string& path, const std::string& program, bool maskSerial,
                               std::string& error) {
    std::optional<TDeviceInfo> identity;
    if (HasIdentity())
        identity = DevInfo;
    if (!Recorder.Start(path, program, maskSerial, error, identity))
        return false;
    Usb.Recorder = &Recorder;
    return true;
}

std::string TDetector::StopRecording() {
    if (!Usb.Recorder)
        return {};
    Usb.Recorder = nullptr;
    Recorder.Stop();
    return Recorder.Failure();
}

bool TDetector::SaveSimulator(std::string& error) {
    return !Sim || Sim->Save(error);
}

void TDetector::Close() {
    Usb.Close();
    Forget();
    AttachState = TAttachState::Absent;
}

bool TDetector::CheckConnection() {
    if (!Usb.GetApi() || !Usb.CheckConnection())
        return false;
    if (Usb.Connected) {
        Attach();
    } else {
        Forget();
        AttachState = TAttachState::Absent;
    }
    return true;
}

void TDetector::Forget() {
    DevInfo = TDeviceInfo{};
    for (size_t i = 0; i < ArcFlash.size(); ++i)
        ArcFlash[i].Init(uint16_t(i), 0, 0);
    Programs.Clear();
    Interrupted.reset();
    SystemRecordCut = FpgaImageMissing = false;
    SystemVersion.reset();
    Error = TMessage();
}

TAttachState TDetector::Attach() {
    Forget();
    if (!Usb.Connected)
        return AttachState = TAttachState::Absent;
    if (!Usb.Handle)
        return AttachState = TAttachState::Unopened;
    try {
        if (!IsServiceReady(Usb))
            return AttachState = TAttachState::NotReady;
    } catch (const TKestaError& e) {
        // A detector that does not answer its state is not ready for service work.
        Error = e.Message;
        return AttachState = TAttachState::NotReady;
    }
    try {
        DevInfo = QueryDeviceInfo(Usb);
    } catch (const TKestaError& e) {
        Forget();
        Error = e.Message;
        return AttachState = TAttachState::Failed;
    }
    // The copy holds the hardware version as shown, so a rewrite of the record sends that.
    DevInfo.VersionB = DevInfo.ShownHardwareVersion();
    if (!GeometryPlausible(DevInfo)) {
        // A record cut off in its write: nothing may be read by its sizes, but the production
        // page can write the system again, taking the geometry from the cut write's journal.
        LookForJournal();
        Error = TMessage("IDS_IdentityImplausible",
                         {std::to_string(DevInfo.PageSize[0]), std::to_string(DevInfo.PageSize[1]),
                          std::to_string(DevInfo.FlashSize[0]), std::to_string(DevInfo.FlashSize[1]),
                          Interrupted ? Interrupted->File : std::string("—")});
        return AttachState = TAttachState::NoSystem;
    }
    if (!DevInfo.HasSystemProgram()) {
        // Only the geometry is known; there is no program list to read.
        InitAccessors();
        LookForJournal();
        return AttachState = TAttachState::NoSystem;
    }
    AttachState = TAttachState::Ready;
    try {
        LoadProgramStore();
    } catch (const TKestaError& e) {
        // The identity stands (the production page can write a fresh system over a damaged
        // chain); the list stays empty and nothing may be installed or removed.
        Error = e.Message;
    }
    LookForJournal();
    CheckSystemSoftware();
    return AttachState;
}

void TDetector::InitAccessors() {
    for (size_t i = 0; i < ArcFlash.size(); ++i)
        ArcFlash[i].Init(uint16_t(i), uint16_t(DevInfo.PageSize[i] & 0xFFFF), int32_t(DevInfo.FlashSize[i]));
}

void TDetector::LoadProgramStore() {
    InitAccessors();
    Programs.Load(ArcFlash[1]);
    // An operation of this session that ended has removed its journal.
    LookForJournal();
}

void TDetector::LookForJournal() {
    Interrupted.reset();
    if (!JournalFolder.empty() && DevInfo.HasSystemProgram())
        Interrupted = FindUnfinished(JournalFolder, DevInfo.SerialNo);
    // A cut factory write may have left the detector without a system, with the new serial, or
    // with no identity to go by at all.
    if (!Interrupted)
        Interrupted = FindFactoryJournal(JournalFolder, DevInfo.SerialNo, !GeometryPlausible(DevInfo));
}

void TDetector::CheckSystemSoftware() {
    try {
        SystemVersion = WholeSystemVersion(ArcFlash[0], SystemRecordAddress());
        SystemRecordCut = !SystemVersion;
        FpgaImageMissing = Programs.Loaded() && FindFpgaSlot(*Programs.StoreView) < 0;
    } catch (const TKestaError&) {
        // Not read: the write operations look again before they rely on it.
    }
}

TMessage TDetector::SystemSoftwareReport() const {
    if (SystemRecordCut)
        return TMessage("IDS_SystemRecordCut");
    if (FpgaImageMissing)
        return TMessage("IDS_FpgaImageMissing");
    return {};
}

TMessage TDetector::InterruptedReport(TLanguageId language) {
    if (!Interrupted)
        return {};
    TProgramHolding now;
    try {
        if (Interrupted->Operation == TJournalOperation::SystemUpdate) {
            // The system program lives in memory 0, outside the list.
            if (!SystemRecordCut) {
                uint8_t raw[TProgramHeader::ByteSize] = {};
                ReadItem(ArcFlash[0], SystemRecordAddress(), 0, raw, sizeof raw);
                now.Versions.push_back(TProgramHeader::FromBytes(raw).Version);
                now.Known = true;
            }
        } else if (Interrupted->Operation == TJournalOperation::FpgaWrite) {
            if (Programs.Loaded()) {
                int slot = FindFpgaSlot(*Programs.StoreView);
                if (slot >= 0) {
                    uint8_t raw[TArchiveHeader::ByteSize] = {};
                    Programs.StoreView->ReadItem(slot, 0, raw, sizeof raw);
                    now.Versions.push_back(TArchiveHeader::FromBytes(raw).Version);
                }
                now.Known = true;
            }
        } else if (Programs.Loaded()) {
            now = DescribeHolding(Programs, Interrupted->ProgramId);
        }
    } catch (const TKestaError&) {
        now = TProgramHolding();
    }
    return InterruptedMessage(*Interrupted, now, language);
}

void TDetector::WriteIdentity(const std::function<void(TDeviceInfo&)>& change) {
    // A record without plausible geometry would be written back with it.
    if (!HasIdentity() || !GeometryPlausible(DevInfo))
        throw TKestaError(TMessage("IDS_NoIdentity"));
    TDeviceInfo changed = DevInfo;
    change(changed);
    WriteDeviceInfoVerified(Usb, changed);
    DevInfo = changed;
}

TInstallEnv TDetector::InstallEnv(TPrompter& prompter, TDefragWaiter& waiter, TLanguageId language,
                                  bool verify, std::string backupFolder) {
    return TInstallEnv{Usb, Programs, ArcFlash[0], SystemRecordAddress(), DevInfo.PageSize[1],
                       DevInfo.SerialNo, prompter, waiter, [this] { LoadProgramStore(); }, language, verify,
                       std::move(backupFolder), JournalFolder, OperationFinished,
                       // The reload after an operation rescans memory 1 only.
                       [this](std::optional<uint16_t> version) {
                           SystemVersion = version;
                           SystemRecordCut = !version;
                       }};
}

TDetector::TOperation::TOperation(TDetector& detector) : Detector(detector) {
    ++Detector.BusyDepth;
}

TDetector::TOperation::~TOperation() {
    --Detector.BusyDepth;
}

bool TDetector::TakeDeferredNotice() {
    if (Busy() || !NoticeWaiting)
        return false;
    NoticeWaiting = false;
    return true;
}

const char* AttachStateName(TAttachState state) {
    switch (state) {
    case TAttachState::Absent:
        return "absent";
    case TAttachState::Unopened:
        return "unopened";
    case TAttachState::NotReady:
        return "not ready";
    case TAttachState::NoSystem:
        return "no system program";
    case TAttachState::Ready:
        return "ready";
    case TAttachState::Failed:
        return "failed";
    }
    return "unknown";
}
