#pragma once
// The screen picture as a standard 24-bit BMP file: a 14-byte file header, a 40-byte information
// header, then the rows from the bottom up in blue, green, red order, each padded to four bytes.
// Eight bits a channel hold the device's colours without loss.
#include "ByteVec.h"

#include <string>

struct TScreenImage;

TByteVec ScreenBmpBytes(const TScreenImage& image);

// Writes the file whole; on failure no file of that name is left and error says why.
bool SaveScreenBmp(const TScreenImage& image, const std::string& path, std::string& error);
