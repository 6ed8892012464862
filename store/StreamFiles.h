#pragma once
// Files in and out of a TArcStream.
#include "ArcStream.h"

#include <cstdint>
#include <string>

// Appends the file's bytes (at most limit of them when limit > 0); returns the count read, or -1
// when the file cannot be read, the stream then unchanged.
int64_t AppendFile(TArcStream& stream, const std::string& path, int64_t limit = 0);
// Creates or empties the file and writes all bytes; false when any of it could not be written.
[[nodiscard]] bool SaveFile(const TArcStream& stream, const std::string& path);
