/*
 * Builds JSON text by plain string concatenation. JsonString escapes a value into a quoted string.
 * TJsonObject appends comma-separated key:value pairs to Body in the order the Add calls are made,
 * and wraps them in braces only when Text is called. Keys are neither checked for duplicates nor
 * sorted.
 */
#include "Json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    // Bytes are read as unsigned, so UTF-8 bytes above 0x7F pass through unchanged and only bytes
    // below 0x20 take the escape path.
    for (unsigned char c : s) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

void TJsonObject::Key(const std::string& key) {
    // A comma goes only before the second and later pairs.
    if (!Body.empty())
        Body += ",";
    Body += JsonString(key) + ":";
}

TJsonObject& TJsonObject::Add(const std::string& key, const std::string& value) {
    Key(key);
    Body += JsonString(value);
    return *this;
}

TJsonObject& TJsonObject::Add(const std::string& key, int64_t value) {
    Key(key);
    Body += std::to_string(value);
    return *this;
}

TJsonObject& TJsonObject::Add(const std::string& key, bool value) {
    Key(key);
    Body += value ? "true" : "false";
    return *this;
}

TJsonObject& TJsonObject::Add(const std::string& key, double value) {
    Key(key);
    // JSON has no NaN or infinity; and to_chars, unlike printf, never writes a locale's comma.
    if (!std::isfinite(value)) {
        Body += "null";
        return *this;
    }
    char buf[32];
    // General format with six significant digits: 0.1234567 becomes 0.123457, and 1e7 becomes
    // 1e+07.
    auto written = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    Body.append(buf, written.ptr);
    return *this;
}

// The value is appended exactly as given. The caller must pass complete JSON.
TJsonObject& TJsonObject::AddRaw(const std::string& key, const std::string& value) {
    Key(key);
    Body += value;
    return *this;
}
