// A memory image from anywhere: the record store lists it or refuses it as a corrupt chain, and
// every listed record's items read back or are refused the same way.
#include "Archive.h"
#include "Error.h"
#include "Items.h"
#include "RamFlash.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TRAMFlash image;
    image.Image.assign(data, data + size);
    image.Size = int32_t(size);
    auto decoder = [](TArchive& s, int index) {
        std::string name;
        ReadItemText(s.Source, s.Records[size_t(index)].Address, 2, name);
        s.Records[size_t(index)].Columns.emplace_back(name);
    };
    auto filter = [](TArchive& s, int32_t address) {
        uint8_t kind = 0;
        return ReadItem(s.Source, address, 0, &kind, 1) < 0 || kind != 2;
    };
    TArchive store(0, int32_t(size), image, decoder, filter);
    try {
        store.Load();
    } catch (const TKestaError&) {
        if (store.Count() != 0 || store.Position != 0)
            std::abort();
        return 0;
    }
    if (store.Position > store.End || store.LiveBytes + store.DeadBytes > store.Position - store.Start)
        std::abort();
    for (int i = 0; i < store.Count(); ++i) {
        for (int16_t id : {0, 1, 6, 13}) {
            try {
                uint8_t head[22];
                store.ReadItem(i, id, head, sizeof head);
                TByteVec bytes;
                if (store.ReadItemBytes(i, id, bytes) >= 0 &&
                    bytes.size() != ItemInfo(image, store.Records[size_t(i)].Address, id).Header.Length)
                    std::abort();
            } catch (const TKestaError&) {
            }
        }
    }
    return 0;
}
