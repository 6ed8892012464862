#pragma once
// What the simulated detector shows on its display: an instrument screen with a title, readings,
// a marker and a signal trace. Text and marker read only one way round, so a picture mirrored
// once too often, or not at all, is plain to see.
#include <cstdint>
#include <vector>

// RGB565 words, little-endian, row by row from the top, each row from its first pixel as the
// device sends it: the device's first pixel is the right edge of the picture the user sees.
void DrawSimScreen(std::vector<uint8_t>& screen, int width, int height);
