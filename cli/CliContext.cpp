/*
 * Holds the state one kestactl command run shares: it attaches the detector from a simulator
 * folder or a replay file, opens the results database and fleet recorder on first need, writes
 * history as operations end and when the detector is seen, and closes the run by saving the
 * simulator and checking the replay and the recording. A verb calls Attach or AttachPrograms
 * before its work, then Finish and Conclude. Fleet is attempted once per context; later calls
 * return the same recorder or null. Messages go to stderr after the program name, and warnings
 * whose Id is empty are dropped.
 */
#include "CliContext.h"

#include "AppPaths.h"
#include "Error.h"
#include "FleetRecorder.h"
#include "JournalReport.h"
#include "ProductionLog.h"
#include "ResultsDatabase.h"
#include "ResultsSession.h"
#include "SessionReplay.h"
#include "TerminalPrompter.h"

#include <QCoreApplication>

#include <cctype>
#include <iostream>

TCliContext::TCliContext() = default;
TCliContext::~TCliContext() = default;

int TCliContext::Attach() {
    std::string error;
    // A replay file, when given, takes the place of the simulator folder.
    bool opened =
        ReplayFile.empty() ? Detector.Open(SimulatorDir, error) : Detector.OpenReplay(ReplayFile, error);
    if (!opened) {
        Error(error);
        return ExitFailed;
    }
    Detector.JournalFolder = JournalDir(*this);
    Detector.CheckConnection();
    // No detector is not an error: it prints present false or a sentence and returns
    // ExitNoDetector; an open that fails or a state still Unopened returns ExitFailed.
    if (!Detector.Present()) {
        if (Json)
            std::cout << "{\"present\":false}\n";
        else
            std::cout << "No detector connected.\n";
        return ExitNoDetector;
    }
    if (Detector.State() == TAttachState::Unopened) {
        Error(TerminalText(TMessage("IDS_DeviceOpenFailed")));
        return ExitFailed;
    }
    // The fleet history notes the detector only when its identity is known.
    if (Detector.HasIdentity())
        NoteDetectorSeen();
    return ExitDone;
}

TFleetRecorder* TCliContext::Fleet() {
    if (FleetTried)
        return FleetRec.get();
    // Set before the attempt, so a database that cannot be opened warns once and later calls
    // return null without trying again.
    FleetTried = true;
    TResultsOptions options;
    std::string why;
    if (!CliResultsOptions(*this, options, why)) {
        Warn(TMessage("IDS_FleetNotRecorded", {"?"}, why));
        return nullptr;
    }
    FleetDb = std::make_unique<TResultsDatabase>(options);
    if (!FleetDb->Open()) {
        Warn(TMessage("IDS_FleetNotRecorded", {options.Where().toStdString()},
                      FleetDb->Error().toStdString()));
        FleetDb.reset();
        return nullptr;
    }
    FleetRec = std::make_unique<TFleetRecorder>(TFleetWho::Here(), Language);
    FleetRec->SetDatabase(FleetDb.get());
    // Each operation's history entry is written as it ends, succeeded or not.
    Detector.OperationFinished = [this](const TOperationJournal& journal, bool succeeded) {
        // FleetChanged makes Finish note the detector again after the operation.
        FleetChanged = true;
        if (FleetRec)
            Warn(FleetRec->OperationFinished(journal, succeeded));
    };
    return FleetRec.get();
}

void TCliContext::NoteDetectorSeen(bool synced) {
    if (!FleetRecording)
        return;
    if (TFleetRecorder* fleet = Fleet())
        Warn(fleet->DetectorSeen(Detector, synced));
}

bool TCliContext::LoggedWrite(TLoggedWrite write) {
    // Messages are rendered as terminal text for the write's log.
    write.Text = [](const TMessage& m) { return TerminalText(m); };
    FleetChanged = true;
    TMessage warning;
    // The fleet is opened only when recording is on; otherwise the write runs with no recorder.
    TFleetRecorder* fleet = FleetRecording ? Fleet() : nullptr;
    try {
        bool done = RunLoggedWrite(fleet, std::move(write), warning);
        if (FleetRecording)
            Warn(warning);
        return done;
    } catch (...) {
        // The history warning is shown before the exception goes on, so a failed write still
        // reports it.
        if (FleetRecording)
            Warn(warning);
        throw;
    }
}

void TCliContext::Warn(const TMessage& message) const {
    // An empty Id means there is nothing to warn about.
    if (message.Id.empty())
        return;
    Error("warning: " + TerminalText(message));
}

int TCliContext::AttachPrograms() {
    int attached = Attach();
    if (attached != ExitDone)
        return attached;
    // After a successful Attach only the Ready state with usable programs gives ExitDone; every
    // other state prints its reason and gives ExitFailed.
    switch (Detector.State()) {
    case TAttachState::Ready:
        if (Detector.ProgramsUsable())
            return ExitDone;
        Error(TerminalText(Detector.AttachError()));
        return ExitFailed;
    case TAttachState::NoSystem:
        Error("the detector has no system program: there is no program list (install its system software "
              "first)");
        return ExitFailed;
    case TAttachState::Failed:
        Error(TerminalText(Detector.AttachError()));
        return ExitFailed;
    default:
        Error("the detector is not ready for service work");
        return ExitFailed;
    }
}

void TCliContext::Finish() {
    // What the detector carries after the verb's changes, read back by the operations themselves.
    if ((FleetChanged || FleetSynced) && Detector.Present() && Detector.HasIdentity())
        NoteDetectorSeen(FleetSynced);
    // Cleared so a second Finish does not note the detector again; a simulator that cannot be
    // saved is reported but does not change a result here.
    FleetChanged = FleetSynced = false;
    Detector.Close();
    std::string error;
    if (!Detector.SaveSimulator(error))
        Error(error);
}

bool TCliContext::StartRecording(const std::string& path, bool maskSerial) {
    std::string error;
    // KESTA_VERSION is joined to " " as adjacent string literals, so it must expand to a string
    // literal.
    if (Detector.StartRecording(path, Program + " " KESTA_VERSION, maskSerial, error))
        return true;
    Error(error);
    return false;
}

// The verb's code passes through unless a replay mismatch or a recording that fails to stop turns
// it into ExitFailed; both are reported.
int TCliContext::Conclude(int code) {
    if (TSessionReplay* replay = Detector.Replay(); replay && replay->Mismatch()) {
        Error(TerminalText(*replay->Mismatch()));
        code = ExitFailed;
    }
    if (std::string failure = Detector.StopRecording(); !failure.empty()) {
        Error(failure);
        code = ExitFailed;
    }
    return code;
}

std::string TCliContext::BackupDir() const {
    // An explicit folder wins; otherwise the backups folder is located from the application's own
    // path.
    if (!BackupFolder.empty())
        return BackupFolder;
    return LocateAppFiles(QCoreApplication::applicationFilePath()).BackupsDir.toStdString();
}

void TCliContext::Error(const std::string& text) const {
    std::cerr << Program << ": " << text << "\n";
}

int TCliContext::Usage(const std::string& text, const std::string& usage) const {
    Error(text);
    std::cerr << "usage: " << Program << " " << usage << "\n";
    return ExitUsage;
}

// Accepts decimal, or hex after 0x or 0X; a leading plus or space, trailing text or a value too
// large is refused, so "0x1F" gives 31 while "12abc" fails with 2 of 5 characters used.
bool ParseNumber(const std::string& text, int64_t& value) {
    if (text.empty())
        return false;
    try {
        bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        std::string digits = hex ? text.substr(2) : text;
        if (digits.empty() || digits[0] == '+' || std::isspace(static_cast<unsigned char>(digits[0])))
            return false;
        size_t used = 0;
        value = std::stoll(digits, &used, hex ? 16 : 10);
        return used == digits.size();
    } catch (const std::exception&) {
        return false;
    }
}
