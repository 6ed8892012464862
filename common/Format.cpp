#include "Format.h"

#include <cstdio>

std::string FormatVersion(int64_t version) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%2.2f", double(version) * 0.01);
    return buf;
}

std::string FormatKB(int64_t bytes, const std::string& unit) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.1f", double(bytes) * 0.0009765625);
    return buf + unit;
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
