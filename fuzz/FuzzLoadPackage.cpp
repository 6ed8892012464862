// Package files from anywhere: LoadPackage must refuse or load them, never crash or overrun, and
// what it loads must keep its own promises.
#include "Error.h"
#include "PackItems.h"
#include "ScriptedPrompter.h"

#include <cstdlib>

namespace {} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint32_t page = 256;
    TPackItems pack;
    TScriptedPrompter prompter;
    prompter.Answer = prompter.UpdateAnswer = false;
    bool ok = pack.LoadPackageBytes(TByteVec(data, data + size), page, false, prompter);
    if (ok == !prompter.Errors.empty() || (!ok && !pack.Streams.empty()))
        std::abort();
    if (ok) {
        for (size_t i = 0; i < pack.Streams.size(); ++i)
            if (pack.Streams[i].DeclaredLength() < pack.Streams[i].ByteCount())
                std::abort();
        pack.StampHeader(TPackedDateTime(0x12345678));
        (void)pack.TotalSize();
        int archive = pack.FindArchiveStream(2);
        // Filling makes the whole reserved area real bytes; stay with areas a test can afford.
        if (archive >= 0 && pack.Streams[size_t(archive)].DeclaredLength() < (1u << 20)) {
            try {
                pack.FillArchiveStream(2, TByteVec(100, 0x5A));
                if (!pack.IsComplete(archive))
                    std::abort();
            } catch (const TKestaError&) {
            }
        }
    }
    try {
        TPackItems image;
        image.LoadImageRecord(TByteVec(data, data + size), page);
        if (image.Streams.size() != 1 || image.Streams[0].DeclaredLength() % page != 0 ||
            !image.IsComplete(0))
            std::abort();
    } catch (const TKestaError&) {
    }
    return 0;
}
