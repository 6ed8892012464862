#pragma once
// Number formats shared by the window, kestactl and the report.
#include <cstdint>
#include <string>

// "%2.2f" of version / 100: 113 -> "1.13", 5 -> "0.05".
std::string FormatVersion(int64_t version);
// "%.1f" of bytes / 1024, followed by unit when given: 12800 -> "12.5".
std::string FormatKB(int64_t bytes, const std::string& unit = {});
// At least five digits: 42 -> "00042".
std::string FormatSerial(uint32_t serial);
// "0x%08X"
std::string FormatHex(uint32_t value);
