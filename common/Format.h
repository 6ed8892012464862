#pragma once
// Number formats shared by the window, kestactl and the report. Always a decimal point: the
// detector's texts, the JSON output and file names must not follow a desktop's decimal comma,
// so nothing here goes through the C library's locale.
#include <cstdint>
#include <string>

// Hundredths with two decimals: 113 -> "1.13", 5 -> "0.05", -5 -> "-0.05".
std::string FormatVersion(int64_t version);
// bytes / 1024 with one decimal, a tie rounded to even as printf does ("%.1f"), followed by unit
// when given: 12800 -> "12.5", 256 -> "0.2".
std::string FormatKB(int64_t bytes, const std::string& unit = {});
// At least five digits: 42 -> "00042".
std::string FormatSerial(uint32_t serial);
// "0x%08X"
std::string FormatHex(uint32_t value);
