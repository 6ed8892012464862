#include "CliContext.h"

#include "AppPaths.h"
#include "Error.h"
#include "JournalReport.h"
#include "SessionReplay.h"
#include "TerminalPrompter.h"

#include <QCoreApplication>

#include <cctype>
#include <iostream>

TCliContext::TCliContext() = default;
TCliContext::~TCliContext() = default;

int TCliContext::Attach() {
    std::string error;
    bool opened =
        ReplayFile.empty() ? Detector.Open(SimulatorDir, error) : Detector.OpenReplay(ReplayFile, error);
    if (!opened) {
        Error(error);
        return ExitFailed;
    }
    Detector.JournalFolder = JournalDir(*this);
    Detector.CheckConnection();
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
    return ExitDone;
}

int TCliContext::AttachPrograms() {
    int attached = Attach();
    if (attached != ExitDone)
        return attached;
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
    Detector.Close();
    std::string error;
    if (!Detector.SaveSimulator(error))
        Error(error);
}

bool TCliContext::StartRecording(const std::string& path, bool maskSerial) {
    std::string error;
    if (Detector.StartRecording(path, Program + " " KESTA_VERSION, maskSerial, error))
        return true;
    Error(error);
    return false;
}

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
