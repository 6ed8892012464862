// One record from anywhere: the item functions and the page fitting either work within the
// record or refuse it.
#include "Error.h"
#include "Items.h"
#include "LittleEndian.h"
#include "RecordBuilding.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TArcStream record(TStreamVec(data, data + size));
    for (int16_t id = -1; id < 16; ++id) {
        try {
            int32_t at = FindItem(record, 0, id);
            TItemInfo info = ItemInfo(record, 0, id);
            if (at != info.Address)
                std::abort();
            uint8_t small[22];
            ReadItem(record, 0, id, small, sizeof small);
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
