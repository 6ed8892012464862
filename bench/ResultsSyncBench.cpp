// Synchronising a full archive of 65,535 inspection records into the results database, from the
// image in PC memory (bus time left out): the first time, when every record becomes a row, and
// again, when nothing is new. Peak heap is what the step held at most.
#include "ArchiveSync.h"
#include "FlawRecord.h"
#include "HeapPeak.h"
#include "RamFlash.h"
#include "SimFlawRecords.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int RecordCount = 65535;

// Qt SQL loads its driver as a plugin, which needs an application object.
void NeedApplication() {
    static int argc = 1;
    static char name[] = "kesta-bench";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QCoreApplication> app =
        QCoreApplication::instance() ? nullptr : std::make_unique<QCoreApplication>(argc, argv);
}

const TRAMFlash& Image() {
    static TRAMFlash image = [] {
        TRAMFlash i;
        TSimBytes chain = SimInspectionChain(SimGeneratedInspections(32, RecordCount, 8, 6));
        i.Image.assign(chain.begin(), chain.end());
        for (int k = 0; k < 4; ++k)
            i.Image.push_back(0xFF);
        i.Size = int32_t(i.Image.size());
        return i;
    }();
    return image;
}

struct TBench {
    QTemporaryDir Dir;
    std::unique_ptr<TResultsDatabase> Db;
    TResultsTable* Table = nullptr;

    TBench() {
        TResultsOptions o;
        o.DatabaseName = TResultsDatabase::DefaultFile(Dir.path());
        Db = std::make_unique<TResultsDatabase>(o);
        Db->Open();
        Table = &Db->OpenTable("Impedance2");
    }
};

void Report(benchmark::State& state, size_t peak) {
    state.counters["rows"] = double(RecordCount);
    state.counters["rows_per_s"] =
        benchmark::Counter(double(RecordCount), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_heap_MiB"] = double(peak) / 1048576.0;
}

void BM_ResultsFirstSync65535(benchmark::State& state) {
    NeedApplication();
    TRAMFlash image = Image();
    size_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<TBench>();
        state.ResumeTiming();
        HeapPeak::Reset();
        size_t base = HeapPeak::Current();
        TArchive store(0, image.Size, image);
        store.Load();
        TSyncTable done = SyncArchiveTable(*bench->Table, store, DecodeFlawRecord, 42);
        peak = std::max(peak, HeapPeak::Peak() - base);
        if (done.Added != RecordCount)
            state.SkipWithError("rows missing");
        state.PauseTiming();
        bench.reset();
        state.ResumeTiming();
    }
    Report(state, peak);
}

void BM_ResultsSecondSync65535(benchmark::State& state) {
    NeedApplication();
    TRAMFlash image = Image();
    TBench bench;
    {
        TArchive store(0, image.Size, image);
        store.Load();
        SyncArchiveTable(*bench.Table, store, DecodeFlawRecord, 42);
    }
    size_t peak = 0;
    for (auto _ : state) {
        HeapPeak::Reset();
        size_t base = HeapPeak::Current();
        TArchive store(0, image.Size, image);
        store.Load();
        TSyncTable done = SyncArchiveTable(*bench.Table, store, DecodeFlawRecord, 42);
        peak = std::max(peak, HeapPeak::Peak() - base);
        if (done.Added != 0 || done.Rows != RecordCount)
            state.SkipWithError("the second synchronisation changed the table");
    }
    Report(state, peak);
}

} // namespace

BENCHMARK(BM_ResultsFirstSync65535)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ResultsSecondSync65535)->Unit(benchmark::kMillisecond)->Iterations(3);
