// Listing an 8 MiB archive image of 10,000 records and reading item 0 of each, as a fetched
// archive area is walked in memory: without and with a decoder that fills and sorts by a key.
#include "Archive.h"
#include "HeapPeak.h"
#include "Items.h"
#include "LittleEndian.h"
#include "RamFlash.h"
#include "RecordBuilding.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int RecordCount = 10000;
constexpr size_t ImageSize = 8u << 20;

// Live records of equal length filling the image.
TRAMFlash MakeImage() {
    TRAMFlash image;
    image.Image.assign(ImageSize, 0xFF);
    // (8388608 - 4) / 10000 gives 838 bytes per record, leaving 8608 bytes of 0xFF after the last
    // record.
    uint32_t length = uint32_t((ImageSize - 4) / RecordCount);
    size_t at = 0;
    for (int i = 0; i < RecordCount; ++i) {
        TArcStream r(true);
        // Item 0 carries the record's index in its first two bytes, low byte first.
        uint8_t header[16] = {uint8_t(i), uint8_t(i >> 8)};
        AppendItem(r, 0, header, sizeof header);
        // Multiplying by the prime 7919 modulo 10000 keeps all names distinct but out of index
        // order.
        std::string name = "Record " + std::to_string((i * 7919) % RecordCount);
        name.push_back('\0');
        AppendItem(r, 2, reinterpret_cast<const uint8_t*>(name.data()), name.size());
        size_t rest = length - r.Bytes.size() - 8;
        TStreamVec cells(rest, uint8_t(i));
        AppendItem(r, 6, cells.data(), cells.size());
        // The record's first four bytes are set to its length, the value the archive reads to step
        // to the next record.
        PutU32(r.Bytes.data(), length);
        std::copy(r.Bytes.begin(), r.Bytes.end(), image.Image.begin() + long(at));
        at += length;
    }
    image.Size = int32_t(ImageSize);
    return image;
}

void Run(benchmark::State& state, const TArcDecoder& decoder) {
    TRAMFlash image = MakeImage();
    size_t peak = 0;
    for (auto _ : state) {
        // Heap use is measured from the level before the archive is built, so only the load's own
        // allocations count toward the peak.
        HeapPeak::Reset();
        size_t base = HeapPeak::Current();
        TArchive store(0, int32_t(ImageSize), image, decoder);
        store.Load();
        uint8_t header[16];
        for (int i = 0; i < store.Count(); ++i)
            benchmark::DoNotOptimize(store.ReadItem(i, 0, header, sizeof header));
        peak = std::max(peak, HeapPeak::Peak() - base);
        // A load that finds fewer records fails the run instead of reporting a faster time.
        if (store.Count() != RecordCount)
            state.SkipWithError("records missing");
    }
    state.counters["records"] = double(RecordCount);
    state.counters["records_per_s"] =
        benchmark::Counter(double(RecordCount), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_heap_MiB"] = double(peak) / 1048576.0;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ImageSize));
}

void BM_ArchiveLoad8MiB(benchmark::State& state) {
    Run(state, {});
}

void BM_ArchiveLoad8MiBDecoded(benchmark::State& state) {
    // The decoder reads each record's item 2 text and stores it as a column, adding one allocation
    // per record.
    Run(state, [](TArchive& s, int index) {
        std::string name;
        ReadItemText(s.Source, s.Records[size_t(index)].Address, 2, name);
        s.Records[size_t(index)].Columns.emplace_back(name);
    });
}

} // namespace

BENCHMARK(BM_ArchiveLoad8MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveLoad8MiBDecoded)->Unit(benchmark::kMillisecond);
