/*
 * Writes a session file while a device is in use. Start opens the file, writes the fixed-size
 * header and installs ReadClock as the clock source; the connection then calls Out and In after
 * each bulk transfer, each becoming one flushed line, and Stop restores the previous clock and
 * closes the file. Out and In share LastCommand and PendingWrite, which follow the command headers
 * to tell when bytes belong to memory 0 and need the serial zeroed. A write error goes through
 * Fail, which closes the file, so later lines are dropped until the next Start.
 */
#include "SessionRecorder.h"

#include "SessionFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

// With addresses counted from 0 in memory 0 or the identity record, MaskSerial zeroes bytes 10 to
// 13.
constexpr uint32_t SerialOffset = 0x0A;
constexpr uint32_t SerialSize = 4;

std::string UtcDate() {
    std::time_t t = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char buf[32];
    // The format DateOf in SessionReplay parses back.
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buf;
}

// Only "bytes" is read back by ParseHeader; the other fields are for people reading the file.
std::string IdentityJson(const TDeviceInfo& info) {
    auto bytes = info.Bytes();
    return "{\"serial\":" + std::to_string(info.SerialNo) + ",\"madeAt\":" + JsonQuote(info.MadeAt.Text()) +
           ",\"loaderVersion\":" + std::to_string(info.VersionA) +
           ",\"hardwareVersion\":" + std::to_string(info.VersionB) +
           ",\"fpgaVersion\":" + std::to_string(info.FPGAVersion) + ",\"pageSize\":[" +
           std::to_string(info.PageSize[0]) + "," + std::to_string(info.PageSize[1]) + "],\"flashSize\":[" +
           std::to_string(info.FlashSize[0]) + "," + std::to_string(info.FlashSize[1]) + "],\"bytes\":\"" +
           Base64Encode(bytes.data(), bytes.size()) + "\"}";
}

} // namespace

TSessionRecorder::~TSessionRecorder() {
    Stop();
}

bool TSessionRecorder::Start(const std::string& path, const std::string& program, bool maskSerial,
                             std::string& error, const std::optional<TDeviceInfo>& identity) {
    // Ends a recording in progress first, closing its file and restoring its clock source.
    Stop();
    File = std::fopen(path.c_str(), "wb");
    if (!File) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    FilePath = path;
    Program = program;
    Date = UtcDate();
    Mask = maskSerial;
    Identity = identity;
    if (Identity && Mask)
        Identity->SerialNo = 0;
    Started = std::chrono::steady_clock::now();
    Count = 0;
    Why.clear();
    PendingWrite.reset();
    LastCommand = TCmdHeader();
    // WriteHeader signals failure only by closing File through Fail, hence the check afterwards.
    WriteHeader();
    if (!File) {
        error = Why;
        return false;
    }
    // Installed last, so a failed Start leaves the clock alone; the old source is chained by
    // ReadClock and restored by Stop.
    PreviousClock = SetClockSource([this] { return ReadClock(); });
    ClockInstalled = true;
    return true;
}

void TSessionRecorder::Stop() {
    if (ClockInstalled) {
        SetClockSource(std::move(PreviousClock));
        PreviousClock = nullptr;
        ClockInstalled = false;
    }
    if (File) {
        // fclose can report a buffered write failing; kept only if no reason was recorded before.
        if (std::fclose(File) != 0 && Why.empty())
            Why = "writing " + FilePath + " failed: " + std::strerror(errno);
        File = nullptr;
    }
}

void TSessionRecorder::Fail(const std::string& what) {
    if (Why.empty())
        Why = what + " " + FilePath + " failed: " + std::strerror(errno);
    std::fclose(File);
    File = nullptr;
}

void TSessionRecorder::WriteHeader() {
    std::string header = "{\"format\":" + JsonQuote(SessionFormat::Name) +
                         ",\"version\":" + std::to_string(SessionFormat::Version) +
                         ",\"program\":" + JsonQuote(Program) + ",\"date\":" + JsonQuote(Date) +
                         ",\"serialMasked\":" + (Mask ? "true" : "false") +
                         ",\"identity\":" + (Identity ? IdentityJson(*Identity) : std::string("null")) + "}";
    // Padded to a fixed size so the identity can be filled in later without moving the
    // transfers; a program name too long for it is cut, never the identity.
    if (header.size() >= SessionFormat::HeaderBytes)
        header.resize(SessionFormat::HeaderBytes - 1);
    // Either way the line is HeaderBytes - 1 characters plus a newline, so a rewrite covers
    // exactly the first write and no transfer line.
    header.resize(SessionFormat::HeaderBytes - 1, ' ');
    header += '\n';
    // Written at offset 0, then back to the end so the next line appends.
    if (std::fseek(File, 0, SEEK_SET) != 0 ||
        std::fwrite(header.data(), 1, header.size(), File) != header.size() ||
        std::fseek(File, 0, SEEK_END) != 0 || std::fflush(File) != 0)
        Fail("writing");
}

void TSessionRecorder::WriteLine(const std::string& line) {
    if (!File)
        return;
    if (std::fwrite(line.data(), 1, line.size(), File) != line.size() || std::fputc('\n', File) == EOF ||
        std::fflush(File) != 0)
        Fail("writing");
}

void TSessionRecorder::MaskSerial(std::string& bytes, uint32_t addr) const {
    // Clips the serial's range to these bytes: 8 bytes from addr 8 zero addresses 10 to 13,
    // indices 2 to 5; bytes from addr 20 touch nothing.
    uint64_t from = std::max<uint64_t>(addr, SerialOffset);
    uint64_t to = std::min<uint64_t>(uint64_t(addr) + bytes.size(), SerialOffset + SerialSize);
    for (uint64_t a = from; a < to; ++a)
        bytes[size_t(a - addr)] = 0;
}

void TSessionRecorder::Out(int endpoint, const uint8_t* data, int len, int result) {
    if (!File)
        return;
    std::string bytes(reinterpret_cast<const char*>(data), size_t(std::max(len, 0)));
    // The data of an announced memory write; only the copy for the file is masked.
    if (PendingWrite) {
        if (Mask && PendingWrite->MemID == 0)
            MaskSerial(bytes, PendingWrite->Addr);
        PendingWrite.reset();
    } else if (bytes.size() == TCmdHeader::Size) {
        LastCommand = TCmdHeader::FromBytes(data);
        if (LastCommand.Cmd == CmdWriteMem)
            PendingWrite = LastCommand;
    }
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Started);
    WriteLine("{\"n\":" + std::to_string(++Count) + ",\"t\":" + std::to_string(ms.count()) +
              ",\"dir\":\"out\",\"ep\":" + std::to_string(endpoint) + ",\"len\":" + std::to_string(len) +
              ",\"result\":" + std::to_string(result) + ",\"data\":\"" +
              Base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) + "\"}");
}

void TSessionRecorder::In(int endpoint, const uint8_t* data, int offered, int result) {
    if (!File)
        return;
    // Offered 64 with result 20 keeps 20; a negative result keeps none.
    std::string bytes(reinterpret_cast<const char*>(data),
                      size_t(std::clamp(result, 0, std::max(offered, 0))));
    // The record starts at offset 0, hence MaskSerial with address 0.
    bool identity = LastCommand.Cmd == CmdGetDeviceInfo && bytes.size() >= size_t(TDeviceInfo::Size);
    if (Mask && (identity || (LastCommand.Cmd == CmdReadMem && LastCommand.MemID == 0)))
        MaskSerial(bytes, identity ? 0 : LastCommand.Addr);
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Started);
    WriteLine("{\"n\":" + std::to_string(++Count) + ",\"t\":" + std::to_string(ms.count()) +
              ",\"dir\":\"in\",\"ep\":" + std::to_string(endpoint) + ",\"len\":" + std::to_string(offered) +
              ",\"result\":" + std::to_string(result) + ",\"data\":\"" +
              Base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) + "\"}");
    // The first identity that crosses the link goes into the header.
    if (identity && !Identity && File) {
        // Written after the transfer line so that line is on disk first; when masking, the header
        // gets the masked bytes.
        Identity = TDeviceInfo::FromBytes(reinterpret_cast<const uint8_t*>(bytes.data()));
        WriteHeader();
    }
}

TPackedDateTime TSessionRecorder::ReadClock() {
    // Reads through the previous source when one exists, logging each reading before returning it.
    TPackedDateTime now = PreviousClock ? PreviousClock() : TPackedDateTime::LocalNow();
    WriteLine("{\"clock\":" + std::to_string(now.Value) + ",\"text\":" + JsonQuote(now.Text()) + "}");
    return now;
}
