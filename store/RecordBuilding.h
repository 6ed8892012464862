#pragma once
// Building and page-fitting records held in a TArcStream. The record starts at offset 0 of the
// stream unless an offset is given.
#include "ArcStream.h"

#include <cstdint>

// Empties the stream down to an empty record header.
void ResetRecord(TArcStream& stream);
// Appends one item, plain or compressed; the record's Length is left to the caller.
void AppendItem(TArcStream& stream, int16_t id, const uint8_t* data, size_t length, bool compress = false);
// Appends an item reserving room for length data bytes so the record ends on a page boundary,
// writes the end mark of an empty chain as its first data and sets the record's Length. Only
// the header and the end mark are held; the rest stays erased on the device.
void AddReservedItem(TArcStream& stream, int16_t id, int64_t length, uint32_t page);
// Appends 0xFF bytes behind the record at offset r until its Length is a multiple of page.
void PadRecord(TArcStream& stream, int32_t r, uint32_t page);
// Inserts 0xFF bytes behind item id until its end lies on a page boundary counted from the
// stream's start; the item and the record grow by the inserted count.
void PadItem(TArcStream& stream, int16_t id, int32_t r, uint32_t page);
// Makes item id run to 8 bytes before the end of the record at r.
void StretchItem(TArcStream& stream, int32_t r, int16_t id);
// PadItem and StretchItem throw TKestaError (IDS_CorruptChain) when the item is absent, and
// StretchItem also when the item would shrink, which would cut off its data.
