#pragma once
// Writes every transfer through a TUSBConnection to a session file as it happens (the format is
// in SessionFile.h). Each line is flushed before the transfer returns, so a crash or an unplug
// keeps everything up to it. The workstation's clock readings go in as well, for the replay.
//
// A failed write to the file ends the recording but never the device operation it watches: the
// reason stays in Failure() for the caller to report.
#include "CmdHeader.h"
#include "DeviceInfo.h"
#include "PackedDateTime.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

class TSessionRecorder {
public:
    TSessionRecorder() = default;
    ~TSessionRecorder();
    TSessionRecorder(const TSessionRecorder&) = delete;
    TSessionRecorder& operator=(const TSessionRecorder&) = delete;

    // Creates (or empties) path and writes the header. program is the name and version that
    // recorded; identity, when a detector is attached already. maskSerial writes zeros for the
    // serial number wherever the identity record crosses the link. False with a reason.
    bool Start(const std::string& path, const std::string& program, bool maskSerial, std::string& error,
               const std::optional<TDeviceInfo>& identity = std::nullopt);
    void Stop();
    bool Recording() const { return File != nullptr; }
    const std::string& Path() const { return FilePath; }
    // Why the recording ended early; empty when it did not.
    const std::string& Failure() const { return Why; }
    int Transfers() const { return Count; }

    // Called by the connection after each bulk transfer with libusb's result.
    void Out(int endpoint, const uint8_t* data, int len, int result);
    void In(int endpoint, const uint8_t* data, int offered, int result);

private:
    void WriteHeader();
    void WriteLine(const std::string& line);
    void Fail(const std::string& what);
    // Zeros over the serial number where the bytes of memory 0 from addr hold it.
    void MaskSerial(std::string& bytes, uint32_t addr) const;
    TPackedDateTime ReadClock();

    FILE* File = nullptr;
    std::string FilePath;
    std::string Program;
    std::string Date;
    bool Mask = false;
    std::optional<TDeviceInfo> Identity;
    std::chrono::steady_clock::time_point Started;
    int Count = 0;
    std::string Why;
    // What the last header announced: the next write is a memory write's data, or the next read
    // is the answer to this command.
    std::optional<TCmdHeader> PendingWrite;
    TCmdHeader LastCommand;
    TClockSource PreviousClock;
    bool ClockInstalled = false;
};
