#pragma once
// Compressed item data: a u32 uncompressed length followed by a zlib stream.
#include "ByteVec.h"

#include <cstddef>
#include <cstdint>

// The item data for n source bytes (length word and zlib stream).
TByteVec CompressItemData(const uint8_t* data, size_t n);
// Inflates item data into target. Data that does not inflate to exactly its declared length is
// corrupt (IDS_CorruptChain); nothing partial is handed on.
void InflateItemData(const uint8_t* data, size_t length, TByteVec& target);
// The declared uncompressed length; throws when fewer than 4 bytes are held.
uint32_t DeclaredInflatedLength(const uint8_t* data, size_t length);
