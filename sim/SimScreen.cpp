/*
 * Paints the simulated detector's display into an RGB565 byte buffer. DrawSimScreen sizes and
 * clears the buffer, then draws through TCanvas: a title bar with text and a battery icon, two
 * readings, and a plot with a grid, a damped trace and a marker. TCanvas clips each pixel to the
 * screen and stores it horizontally mirrored, and its Text draws from the built-in 5 x 7 Font
 * table.
 */
#include "SimScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// 5 x 7 glyphs, one string of five columns' bits per row, top row first.
struct TGlyph {
    char C;
    // Each row is five characters, and '#' marks a lit dot.
    const char* Rows[7];
};

// Searched linearly per character; a character missing here draws nothing but still advances the
// pen.
const TGlyph Font[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'d', {"....#", "....#", ".##.#", "#..##", "#...#", "#...#", ".####"}},
    {'k', {"#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#."}},
    {'z', {".....", ".....", "#####", "...#.", "..#..", ".#...", "#####"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
};

struct TColour {
    // The caller keeps each channel in range; larger values would spill into the neighbouring
    // channel when packed.
    uint16_t R, G, B; // 5, 6 and 5 bits
};

// Channels are 5/6/5-bit values, so White {31, 63, 31} packs to 0xFFFF.
constexpr TColour Field{2, 6, 10};
constexpr TColour TitleBar{4, 18, 22};
constexpr TColour White{31, 63, 31};
constexpr TColour Yellow{31, 56, 4};
constexpr TColour Grid{6, 14, 16};
constexpr TColour Trace{31, 50, 0};
constexpr TColour Marker{30, 8, 4};
constexpr TColour Battery{6, 58, 8};

// Drawn as the user sees the display; Put stores each pixel where the device sends it.
class TCanvas {
public:
    TCanvas(std::vector<uint8_t>& screen, int width, int height) : Screen(screen), W(width), H(height) {}

    // Pixels outside the screen are dropped, so callers may draw partly off-screen, as on narrow
    // displays.
    void Put(int x, int y, TColour c) {
        if (x < 0 || y < 0 || x >= W || y >= H)
            return;
        uint16_t word = uint16_t((c.R << 11) | (c.G << 5) | c.B);
        // Mirrors columns: x = 0 is stored at column W - 1. With W = 320, pixel (0, y) goes to
        // byte (y * 320 + 319) * 2.
        size_t at = (size_t(y) * size_t(W) + size_t(W - 1 - x)) * 2;
        // Two bytes per pixel, low byte first.
        Screen[at] = uint8_t(word);
        Screen[at + 1] = uint8_t(word >> 8);
    }
    void Fill(int x0, int y0, int w, int h, TColour c) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                Put(x, y, c);
    }
    // Draws four 1-pixel edges inside the w x h box.
    void Frame(int x0, int y0, int w, int h, TColour c) {
        Fill(x0, y0, w, 1, c);
        Fill(x0, y0 + h - 1, w, 1, c);
        Fill(x0, y0, 1, h, c);
        Fill(x0 + w - 1, y0, 1, h, c);
    }
    // Left to right from (x, y), each font dot scale x scale pixels.
    void Text(int x, int y, const std::string& text, int scale, TColour c) {
        for (char ch : text) {
            // Every matching entry is drawn; each character appears once in Font.
            for (const TGlyph& g : Font) {
                if (g.C != ch)
                    continue;
                for (int row = 0; row < 7; ++row)
                    for (int col = 0; col < 5; ++col)
                        if (g.Rows[row][col] == '#')
                            Fill(x + col * scale, y + row * scale, scale, scale, c);
            }
            // Advances 6 * scale per character, matched or not, so at scale 2 a space leaves a
            // 12-pixel gap.
            x += 6 * scale;
        }
    }

private:
    std::vector<uint8_t>& Screen;
    int W, H;
};

} // namespace

void DrawSimScreen(std::vector<uint8_t>& screen, int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Two bytes per pixel, zeroed, then covered by the background fill.
    screen.assign(size_t(width) * size_t(height) * 2, 0);
    TCanvas c(screen, width, height);
    c.Fill(0, 0, width, height, Field);

    // Title bar: the instrument's name on the left, the battery on the right.
    c.Fill(0, 0, width, 22, TitleBar);
    // At scale 2 the glyphs are 10 x 14 pixels, so text from y = 4 ends at y = 18, inside the
    // 22-row bar.
    c.Text(6, 4, "KECTA-C", 2, White);
    // Battery outline 24 x 12 at the right edge, a 3 x 6 terminal just past it, and a 15 x 8
    // charge bar inside.
    c.Frame(width - 34, 5, 24, 12, White);
    c.Fill(width - 10, 8, 3, 6, White);
    c.Fill(width - 32, 7, 15, 8, Battery);

    // Readings under the title, left-aligned.
    c.Text(6, 28, "100kHz", 2, Yellow);
    // The second reading starts 10 pixels right of the screen's centre.
    c.Text(width / 2 + 10, 28, "32.0dB", 2, Yellow);

    // Plot with a grid, a signal trace and a marker pointing into it from the left.
    int top = 50, left = 30, right = width - 8, bottom = height - 8;
    // Vertical grid lines every 40 pixels from x = 30; horizontal ones follow every 30 rows from y
    // = 50.
    for (int x = left; x <= right; x += 40)
        c.Fill(x, top, 1, bottom - top, Grid);
    for (int y = top; y <= bottom; y += 30)
        c.Fill(left, y, right - left, 1, Grid);
    c.Frame(left, top, right - left + 1, bottom - top + 1, White);
    int mid = (top + bottom) / 2;
    for (int x = left + 1; x < right; ++x) {
        // 60 pixels per radian, so one sine period is about 377 pixels. The amplitude is a third
        // of the plot height and shrinks by a factor of e every 400 pixels; for height 240 (top
        // 50, bottom 232) it starts near 61 rows.
        double t = double(x - left) / 60.0;
        int y =
            mid - int(std::lround((bottom - top) / 3.0 * std::sin(t) * std::exp(-double(x - left) / 400.0)));
        // Each trace column is 3 pixels tall so the line stays visible.
        c.Fill(x, y - 1, 1, 3, Trace);
    }
    // A triangle whose column at x = 8 spans 25 rows and at x = 19 spans 3, with its tip toward
    // the plot at x = 30.
    for (int i = 0; i < 12; ++i)
        c.Fill(8 + i, mid - (12 - i), 1, 2 * (12 - i) + 1, Marker);
}
