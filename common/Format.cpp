#include "Format.h"

#include <cstdio>

namespace {

// Magnitude without overflow for the most negative value.
uint64_t Magnitude(int64_t value) {
    return value < 0 ? 0 - uint64_t(value) : uint64_t(value);
}

} // namespace

std::string FormatVersion(int64_t version) {
    uint64_t m = Magnitude(version);
    std::string out = version < 0 ? "-" : "";
    out += std::to_string(m / 100);
    out += '.';
    out += char('0' + m % 100 / 10);
    out += char('0' + m % 10);
    return out;
}

std::string FormatKB(int64_t bytes, const std::string& unit) {
    uint64_t m = Magnitude(bytes);
    uint64_t whole = m / 1024;
    uint64_t scaled = m % 1024 * 10; // tenths times 1024
    uint64_t tenth = scaled / 1024, rest = scaled % 1024;
    if (rest > 512 || (rest == 512 && tenth % 2 == 1))
        ++tenth;
    if (tenth == 10) {
        ++whole;
        tenth = 0;
    }
    // printf keeps the sign of a negative value that rounds to zero ("-0.0"); so do we.
    std::string out = bytes < 0 ? "-" : "";
    out += std::to_string(whole);
    out += '.';
    out += char('0' + tenth);
    return out + unit;
}

std::string FormatSerial(uint32_t serial) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%05u", serial);
    return buf;
}

std::string FormatHex(uint32_t value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", value);
    return buf;
}
