#pragma once
// The file a recorded USB session lives in, and reading it back.
//
// Text, one JSON object a line. The first line is the header, padded with spaces to
// HeaderBytes so the identity record can be filled in place once it has crossed the link:
//   {"format":"kesta-usb-session","version":1,"program":"kestactl 1.0.0",
//    "date":"2026-12-13T10:40:00Z","serialMasked":false,"identity":null|{...,"bytes":"<base64>"}}
// Then, in the order they happened:
//   {"n":1,"t":12,"dir":"out","ep":2,"len":12,"result":12,"data":"<base64>"}   a bulk transfer
//   {"clock":<packed>,"text":"dd.mm.yyyy hh:mm:ss"}                          a reading of the clock
// "t" is milliseconds since the recording started; "len" is the bytes sent, or the buffer offered
// to a read; "data" holds what was sent, or what came back (result bytes). Readings of the clock
// are kept because the workstation stamps what it writes with the time: a replay gets the same
// readings and so sends the same bytes.
#include "ByteVec.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace SessionFormat {
constexpr const char* Name = "kesta-usb-session";
// Files of this version and older are read.
constexpr int Version = 1;
constexpr size_t HeaderBytes = 1024;
} // namespace SessionFormat

struct TSessionTransfer {
    int Number = 0;     // 1-based, as messages name it
    int64_t TimeMs = 0; // since the recording started
    bool Out = true;    // true: PC to detector
    int Endpoint = 0;
    int Length = 0; // bytes sent, or the buffer offered to a read
    int Result = 0; // libusb's result
    TByteVec Data;
};

struct TSessionRecording {
    int Version = 0;
    std::string Program;
    std::string Date;
    bool SerialMasked = false;
    std::optional<TByteVec> Identity; // the 82-byte identity record, when it was seen
    std::vector<TSessionTransfer> Transfers;
    std::vector<uint32_t> ClockReadings;
    // The last line was cut off (the program stopped while writing it); it is left out.
    bool CutAtEnd = false;
};

// Reads a recording; false with a reason naming the line when the file cannot be used.
bool ReadSessionFile(const std::string& path, TSessionRecording& recording, std::string& error);
// The same from text, for tests and the fuzzer.
bool ParseSession(const std::string& text, TSessionRecording& recording, std::string& error);

std::string Base64Encode(const uint8_t* data, size_t size);
bool Base64Decode(const std::string& text, TByteVec& out);
// A JSON string literal, quotes included.
std::string JsonQuote(const std::string& text);
