// An archive area from anywhere: every listed record either decodes to its four summary texts and
// its C-scan, or is refused as damaged.
#include "Archive.h"
#include "Error.h"
#include "FlawRecord.h"
#include "RamFlash.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TRAMFlash image;
    image.Image.assign(data, data + size);
    image.Size = int32_t(size);
    TArchive store(0, int32_t(size), image);
    try {
        store.Load();
    } catch (const TKestaError&) {
        return 0;
    }
    for (uint32_t r = 0; r < uint32_t(store.Count()); ++r) {
        try {
            TFlawRecord record = ReadFlawRecord(store, r);
            if (record.Texts.size() != 4 || record.Texts[0].size() != 19)
                std::abort();
            // Texts end at their first NUL.
            if (record.Texts[1].find('\0') != std::string::npos)
                std::abort();
        } catch (const TKestaError&) {
        }
    }
    return 0;
}
