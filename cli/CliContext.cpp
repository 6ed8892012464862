#include "CliContext.h"

#include "AppPaths.h"
#include "Error.h"
#include "SimStore.h"

#include <QCoreApplication>

#include <cctype>
#include <iostream>

TCliContext::TCliContext() = default;
TCliContext::~TCliContext() = default;

int TCliContext::Attach() {
    if (!SimulatorDir.empty()) {
        Sim = std::make_unique<TSimSession>(SimulatorDir);
        std::string error;
        if (!Sim->Open(error)) {
            Sim.reset();
            Error(error);
            return ExitFailed;
        }
        Usb.SetApi(Sim->Api());
    } else {
        std::string error;
        const TUsbApi* api = LoadLibUsb(error);
        if (!api) {
            Error(error);
            return ExitFailed;
        }
        Usb.SetApi(api);
    }
    Usb.CheckConnection();
    if (!Usb.Connected) {
        if (Json)
            std::cout << "{\"present\":false}\n";
        else
            std::cout << "No detector connected.\n";
        return ExitNoDetector;
    }
    return ExitDone;
}

void TCliContext::Finish() {
    Usb.Close();
    if (Sim) {
        std::string error;
        if (!Sim->Save(error))
            Error(error);
    }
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
