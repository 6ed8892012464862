// Looking at a folder of 200 packages as the device page does at attach: cold (every header read)
// and again with nothing changed (every header from the cache). Each package carries a 256 KiB body
// the look must not read.
#include "LittleEndian.h"
#include "PackageFolder.h"
#include "ProgramHeader.h"
#include "RecordBuilding.h"
#include "StreamFiles.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int PackageCount = 200;

// Builds one record with items 0 to 4: a header, a 256 KiB body filled with the id's low byte,
// names, one archive size and settings.
TArcStream MakePackage(uint16_t id, uint16_t version) {
    TArcStream r(true);
    TProgramHeader h;
    h.Kind = 3;
    h.ProgramId = id;
    h.Version = version;
    h.ArchiveCount = 1;
    auto hb = h.Bytes();
    AppendItem(r, 0, hb.data(), hb.size());
    TStreamVec body(256 * 1024, uint8_t(id));
    AppendItem(r, 1, body.data(), body.size());
    const uint8_t names[] = {'P', 0, 'P', 0};
    AppendItem(r, 2, names, sizeof names);
    uint8_t sizes[4];
    PutU32(sizes, 65536);
    AppendItem(r, 3, sizes, sizeof sizes);
    TStreamVec settings(200, 1);
    AppendItem(r, 4, settings.data(), settings.size());
    // Once every item is in, the record's total length goes into its first four bytes.
    PutU32(r.Bytes.data(), uint32_t(r.Bytes.size()));
    return r;
}

struct TShelf {
    fs::path Dir = fs::temp_directory_path() / ("kesta-bench-shelf-" + std::to_string(getpid()));
    bool Ok = true;
    TShelf() {
        fs::create_directories(Dir);
        for (int i = 0; i < PackageCount; ++i) {
            // Versions cycle through 100 to 106, so i = 8 gives id 108 and version 101.
            TArcStream p = MakePackage(uint16_t(100 + i), uint16_t(100 + i % 7));
            // Once a save fails, Ok stays false and the short-circuit skips the remaining saves.
            Ok = Ok && SaveFile(p, (Dir / ("p" + std::to_string(i) + ".pkg")).string());
        }
    }
    ~TShelf() { fs::remove_all(Dir); }
};

void BM_PackageFolder200Cold(benchmark::State& state) {
    TShelf shelf;
    if (!shelf.Ok) {
        state.SkipWithError("cannot write the packages");
        return;
    }
    for (auto _ : state) {
        // A new folder on every iteration has no cache, so each Scan must read all 200 files.
        TPackageFolder folder;
        std::string why;
        if (!folder.Scan(shelf.Dir.string(), why) || folder.FilesRead() != PackageCount)
            state.SkipWithError("the folder was not read whole");
        // Keeps the scan's result in use so the work is not optimized away.
        benchmark::DoNotOptimize(folder.Packages().data());
    }
    state.counters["packages"] = PackageCount;
}
BENCHMARK(BM_PackageFolder200Cold)->Unit(benchmark::kMillisecond);

void BM_PackageFolder200Cached(benchmark::State& state) {
    TShelf shelf;
    TPackageFolder folder;
    std::string why;
    // The first Scan, outside the timed loop, fills the cache that the timed scans rely on.
    if (!shelf.Ok || !folder.Scan(shelf.Dir.string(), why)) {
        state.SkipWithError("cannot prepare the folder");
        return;
    }
    for (auto _ : state) {
        // Nothing changes between iterations, so a correct cache reads no files at all.
        if (!folder.Scan(shelf.Dir.string(), why) || folder.FilesRead() != 0)
            state.SkipWithError("an unchanged folder was read again");
        benchmark::DoNotOptimize(folder.Packages().data());
    }
    state.counters["packages"] = PackageCount;
}
BENCHMARK(BM_PackageFolder200Cached)->Unit(benchmark::kMillisecond);

} // namespace
