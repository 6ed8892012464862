// Loading and padding a 16 MiB package from its file, as the installer does, and the most heap
// the load holds at once against the file's size.
#include "HeapPeak.h"
#include "LittleEndian.h"
#include "PackItems.h"
#include "ProgramHeader.h"
#include "RecordBuilding.h"
#include "ScriptedPrompter.h"
#include "StreamFiles.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

namespace {

constexpr size_t BodySize = 16u << 20;

// A program record with a 16 MiB body, a 300-byte later record and two archives.
std::string MakePackage() {
    TArcStream r(true);
    TProgramHeader h;
    h.Kind = 3;
    h.ProgramId = 32;
    h.Version = 100;
    h.ArchiveCount = 2;
    auto hb = h.Bytes();
    AppendItem(r, 0, hb.data(), hb.size());
    // The body is 1000 bytes short of BodySize, leaving room for the other items, so the file
    // comes close to 16 MiB.
    TStreamVec body(BodySize - 1000);
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = uint8_t(i * 31 + (i >> 9));
    AppendItem(r, 1, body.data(), body.size());
    // Frees the generated body before the rest is built, so the builder's copy of it does not stay
    // around.
    body = TStreamVec();
    const uint8_t names[] = {'R', 0, 'E', 0};
    AppendItem(r, 2, names, sizeof names);
    uint8_t sizes[8];
    PutU32(sizes, 65536);
    PutU32(sizes + 4, 1000);
    // Two sizes to match ArchiveCount = 2.
    AppendItem(r, 3, sizes, sizeof sizes);
    TStreamVec settings(333, 1);
    AppendItem(r, 4, settings.data(), settings.size());
    PutU32(r.Bytes.data(), uint32_t(r.Bytes.size()));
    TArcStream later(true);
    TStreamVec data(300 - 16, 2);
    AppendItem(later, 1, data.data(), data.size());
    PutU32(later.Bytes.data(), uint32_t(later.Bytes.size()));
    r.Append(later.Bytes.data(), later.Bytes.size());
    std::string path =
        (std::filesystem::temp_directory_path() / ("kesta-bench-" + std::to_string(getpid()) + ".pkg"))
            .string();
    // An empty path signals failure to the benchmark, which then skips the run.
    if (!SaveFile(r, path))
        return {};
    return path;
}

void BM_LoadPackage16MiB(benchmark::State& state) {
    std::string path = MakePackage();
    if (path.empty()) {
        state.SkipWithError("cannot write the package file");
        return;
    }
    double fileSize = double(std::filesystem::file_size(path));
    TScriptedPrompter prompter;
    prompter.Answer = prompter.UpdateAnswer = false;
    size_t peak = 0;
    for (auto _ : state) {
        TPackItems pack;
        // Reset and base are taken after pack is constructed, so Peak() minus base counts only
        // what LoadPackage adds.
        HeapPeak::Reset();
        size_t base = HeapPeak::Current();
        if (!pack.LoadPackage(path, 256, false, prompter)) {
            state.SkipWithError("package refused");
            break;
        }
        // The largest peak over all iterations is reported, not an average.
        peak = std::max(peak, HeapPeak::Peak() - base);
        benchmark::DoNotOptimize(pack.Streams.data());
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fileSize));
    state.counters["peak_heap_MiB"] = double(peak) / 1048576.0;
    // A ratio of 1.5 would mean the load held 24 MiB at once for a 16 MiB file.
    state.counters["peak_per_file_size"] = double(peak) / fileSize;
}

} // namespace

BENCHMARK(BM_LoadPackage16MiB)->Unit(benchmark::kMillisecond);
