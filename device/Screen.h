#pragma once
// The detector's display on the PC: its geometry, the pixels read in one exchange, and the
// conversion of its 16-bit words into a 24-bit picture. The device sends each row from the far
// side, so the picture is mirrored left to right on the way in.
#include "ByteVec.h"

#include <cstdint>

class TUSBConnection;
struct TScreenInfo;

struct TRgb {
    uint8_t R = 0;
    uint8_t G = 0;
    uint8_t B = 0;
    bool operator==(const TRgb&) const = default;
};

// A 24-bit picture: rows from the top, each row R, G, B per pixel without padding.
struct TScreenImage {
    int Width = 0;
    int Height = 0;
    TByteVec Rgb;

    bool Empty() const { return Width <= 0 || Height <= 0; }
    TRgb Pixel(int x, int y) const;
};

// Red in bits 11-15, green in 5-10, blue in 0-4; each channel widened with its low bits zero.
TRgb Rgb565ToRgb(uint16_t word);

// width x height little-endian words, row by row from the top; the word at column x lands in
// column width - 1 - x. words must hold width x height x 2 bytes.
TScreenImage ConvertScreen(const uint8_t* words, int width, int height);

// The largest side a screen may report; anything beyond is a garbled answer, not a display.
inline constexpr int MaxScreenSide = 4096;

// Geometry a picture can be built from: both sides 1..MaxScreenSide, at least two bytes per pixel
// (the pixels are read as 16-bit words whatever the device reports), at most four.
bool ScreenInfoUsable(const TScreenInfo& info);

// Asks the geometry, reads the whole screen in one exchange and converts it. Throws TDeviceError
// for a failed or short transfer, TKestaError (IDS_ScreenGeometry) for geometry that is not usable.
TScreenImage ReadScreen(TUSBConnection& usb);
