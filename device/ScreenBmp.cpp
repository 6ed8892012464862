/*
 * Turns a TScreenImage, whose Rgb holds rows from the top at three bytes a pixel in red, green,
 * blue order, into the bytes of a BMP file, and saves them. SaveScreenBmp builds the whole buffer
 * before opening the file, so once the file exists only writing and closing can fail.
 */
#include "ScreenBmp.h"

#include "LittleEndian.h"
#include "Screen.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t FileHeaderSize = 14;
constexpr uint32_t InfoHeaderSize = 40;
// 72 dots per inch, the usual figure for a picture of a screen.
constexpr uint32_t PixelsPerMetre = 2835;

} // namespace

TByteVec ScreenBmpBytes(const TScreenImage& image) {
    uint32_t width = uint32_t(image.Width), height = uint32_t(image.Height);
    // Each row rounds up to a multiple of four bytes: a width of 5 gives 15 bytes and a stride of
    // 16, the spare byte staying zero from the buffer's fill.
    uint32_t stride = (width * 3 + 3) / 4 * 4;
    uint32_t offset = FileHeaderSize + InfoHeaderSize;
    TByteVec b(offset + size_t(stride) * height, 0);
    uint8_t* p = b.data();
    p[0] = 'B';
    p[1] = 'M';
    PutU32(p + 2, uint32_t(b.size()));
    PutU32(p + 6, 0); // reserved
    PutU32(p + 10, offset);
    uint8_t* info = p + FileHeaderSize;
    PutU32(info + 0, InfoHeaderSize);
    PutU32(info + 4, width);
    PutU32(info + 8, height); // positive: rows stored from the bottom up
    PutU16(info + 12, 1);     // planes
    PutU16(info + 14, 24);    // bits per pixel
    PutU32(info + 16, 0);     // no compression
    PutU32(info + 20, stride * height);
    PutU32(info + 24, PixelsPerMetre);
    PutU32(info + 28, PixelsPerMetre);
    PutU32(info + 32, 0); // no palette
    PutU32(info + 36, 0);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* src = image.Rgb.data() + size_t(y) * width * 3;
        // Image row y lands at file row height-1-y, as a positive height means bottom-up rows.
        uint8_t* dst = p + offset + size_t(height - 1 - y) * stride;
        for (uint32_t x = 0; x < width; ++x) {
            // Red and blue swap places, since the file stores blue, green, red.
            dst[x * 3] = src[x * 3 + 2];
            dst[x * 3 + 1] = src[x * 3 + 1];
            dst[x * 3 + 2] = src[x * 3];
        }
    }
    return b;
}

bool SaveScreenBmp(const TScreenImage& image, const std::string& path, std::string& error) {
    TByteVec bytes = ScreenBmpBytes(image);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = std::strerror(errno);
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Kept before fclose, which may set errno again and hide the write's reason.
    int writeErrno = errno;
    bool closed = std::fclose(f) == 0;
    if (written && closed)
        return true;
    error = std::strerror(written ? errno : writeErrno);
    // A short or unclosed file is deleted so no partial picture stays under that name.
    std::remove(path.c_str());
    return false;
}
