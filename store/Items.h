#pragma once
// Items inside a record: found by Id with a walk from the record's first item, read plain or
// inflated. Functions return the address of the item's header or data, or -1 when it is absent.
// Walks are bounded by the record: a header Length below 8, or a record or item running past its
// container, throws TKestaError (IDS_CorruptChain) instead of looping or reading past the memory.
#include "ByteVec.h"
#include "DataSource.h"
#include "RecHeader.h"

#include <cstdint>
#include <string>
#include <vector>

struct TItemInfo {
    // Length is the uncompressed data length, not the item's Length.
    TRecHeader Header;
    int32_t Address = -1;

    bool Present() const { return Address >= 0; }
    int32_t DataAddress() const { return Address + TRecHeader::ByteSize; }
};

int32_t FindItem(TUDataSource& source, int32_t record, int16_t id);
// Copies at most maxLength bytes of the (inflated) data into buffer; returns the data address.
int32_t ReadItem(TUDataSource& source, int32_t record, int16_t id, uint8_t* buffer, int32_t maxLength);
// Replaces target with the whole (inflated) data.
int32_t ReadItemBytes(TUDataSource& source, int32_t record, int16_t id, TByteVec& target);
// The item's data without its final NUL. An absent item gives the empty string; data of one
// byte (a lone NUL) leaves text as it was.
int32_t ReadItemText(TUDataSource& source, int32_t record, int16_t id, std::string& text);
TItemInfo ItemInfo(TUDataSource& source, int32_t record, int16_t id);
// Every item the walk sees, in order, with their headers as stored (Length included).
std::vector<TItemInfo> ListItems(TUDataSource& source, int32_t record);
