// One record from anywhere: the item functions and the page fitting either work within the
// record or refuse it.
#include "Error.h"
#include "Items.h"
#include "LittleEndian.h"
#include "RecordBuilding.h"

#include <cstdlib>

namespace {

constexpr int64_t Unjudged = -2;

// The item walk as the layout states it, with nothing shared with the library: the address of
// item id, -1 when absent, or Unjudged where the bytes are too damaged to say.
int64_t PlainFind(const uint8_t* data, size_t size, int16_t id) {
    if (size < 8)
        return Unjudged;
    int64_t end = int64_t(GetU32(data)) - 8;
    for (int64_t p = 8; p < end;) {
        if (p + 8 > int64_t(size))
            return Unjudged;
        uint32_t length = GetU32(data + p);
        if (GetI16(data + p + 4) == id)
            return p;
        if (length < 8)
            return Unjudged;
        p += length;
    }
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TArcStream record(TStreamVec(data, data + size));
    for (int16_t id = -1; id < 16; ++id) {
        try {
            int32_t at = FindItem(record, 0, id);
            int64_t plain = PlainFind(data, size, id);
            if (plain != Unjudged && plain != at)
                std::abort();
            TItemInfo info = ItemInfo(record, 0, id);
            if (at != info.Address)
                std::abort();
            uint8_t small[22];
            int32_t dataAt = ReadItem(record, 0, id, small, sizeof small);
            if (dataAt != (at < 0 ? -1 : at + 8))
                std::abort();
            TByteVec bytes;
            if (ReadItemBytes(record, 0, id, bytes) >= 0 && bytes.size() != info.Header.Length)
                std::abort();
            std::string text = "kept";
            ReadItemText(record, 0, id, text);
        } catch (const TKestaError&) {
        }
    }
    try {
        (void)ListItems(record, 0);
    } catch (const TKestaError&) {
    }
    const uint32_t page = 64;
    struct {
        void (*Fit)(TArcStream&);
    } fits[] = {
        {[](TArcStream& s) { PadRecord(s, 0, page); }},
        {[](TArcStream& s) { PadItem(s, 1, 0, page); }},
        {[](TArcStream& s) { StretchItem(s, 0, 1); }},
    };
    for (auto& f : fits) {
        TArcStream copy = record;
        try {
            f.Fit(copy);
            // Whatever was fitted is still a record whose items can be walked.
            (void)ListItems(copy, 0);
        } catch (const TKestaError&) {
        }
    }
    return 0;
}
