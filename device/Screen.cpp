/*
 * Reads the detector's display, as set out in the header. ReadScreen asks for the geometry,
 * rejects unusable values, fetches the pixels in one exchange, and hands them to ConvertScreen.
 * ConvertScreen decodes each 16-bit word and stores the pixels mirrored within each row.
 */
#include "Screen.h"

#include "DeviceCommands.h"
#include "Error.h"
#include "LittleEndian.h"

TRgb TScreenImage::Pixel(int x, int y) const {
    // Three bytes per pixel, rows packed: at width 320, pixel (1, 2) starts at (2 * 320 + 1) * 3 =
    // 1923.
    size_t at = (size_t(y) * size_t(Width) + size_t(x)) * 3;
    return {Rgb[at], Rgb[at + 1], Rgb[at + 2]};
}

TRgb Rgb565ToRgb(uint16_t word) {
    // 0xFFFF gives (248, 252, 248): the shifts leave the widened low bits zero.
    return {uint8_t(((word >> 11) & 0x1F) << 3), uint8_t(((word >> 5) & 0x3F) << 2),
            uint8_t((word & 0x1F) << 3)};
}

TScreenImage ConvertScreen(const uint8_t* words, int width, int height) {
    TScreenImage image;
    image.Width = width;
    image.Height = height;
    image.Rgb.resize(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = words + size_t(y) * size_t(width) * 2;
        uint8_t* out = image.Rgb.data() + size_t(y) * size_t(width) * 3;
        for (int x = 0; x < width; ++x) {
            TRgb c = Rgb565ToRgb(GetU16(row + size_t(x) * 2));
            // Column 0 of the input lands in column width - 1, which mirrors the row.
            uint8_t* p = out + size_t(width - 1 - x) * 3;
            p[0] = c.R;
            p[1] = c.G;
            p[2] = c.B;
        }
    }
    return image;
}

bool ScreenInfoUsable(const TScreenInfo& info) {
    // The 4096 cap keeps the exchange length in range: 4096 * 4096 * 4 = 67108864 fits an int32.
    return info.Width >= 1 && info.Width <= MaxScreenSide && info.Height >= 1 &&
           info.Height <= MaxScreenSide && info.BytesPerPixel >= 2 && info.BytesPerPixel <= 4;
}

TScreenImage ReadScreen(TUSBConnection& usb) {
    TScreenInfo info = QueryScreenInfo(usb);
    if (!ScreenInfoUsable(info))
        throw TKestaError(
            TMessage("IDS_ScreenGeometry", {std::to_string(info.Width), std::to_string(info.Height),
                                            std::to_string(info.BytesPerPixel)}));
    TByteVec pixels = QueryScreen(usb, info);
    return ConvertScreen(pixels.data(), info.Width, info.Height);
}
