// Synchronising a full archive of 65,535 inspection records into the results database, from the
// image in PC memory (bus time left out): the first time, when every record becomes a row, and
// again, when nothing is new. Peak heap is what the step held at most. Each on SQLite and on the
// PostgreSQL server KESTA_TEST_PG names ("host=... port=... user=... dbname=...", a fresh database
// made for each run); without it the PostgreSQL runs stop with a message.
#include "HeapPeak.h"
#include "ResultsBenchDb.h"

namespace {

using namespace ResultsBench;

void Report(benchmark::State& state, size_t peak) {
    state.counters["rows"] = double(RecordCount);
    state.counters["rows_per_s"] =
        benchmark::Counter(double(RecordCount), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_heap_MiB"] = double(peak) / 1048576.0;
}

// range(0): the engine; range(1): milliseconds a relay adds each way to the server (0: none).
void BM_ResultsFirstSync65535(benchmark::State& state) {
    NeedApplication();
    const TEngine engine = TEngine(state.range(0));
    const int relayMs = int(state.range(1));
    {
        TBench probe(engine, relayMs);
        if (!probe.Ready(state))
            return;
    }
    TRAMFlash image = Image();
    size_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<TBench>(engine, relayMs);
        const long tripsBefore = bench->Relay ? bench->Relay->RoundTrips() : 0;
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
        if (bench->Relay)
            state.counters["round_trips"] = double(bench->Relay->RoundTrips() - tripsBefore);
        bench.reset();
        state.ResumeTiming();
    }
    Report(state, peak);
}

void BM_ResultsSecondSync65535(benchmark::State& state) {
    NeedApplication();
    TBench bench(TEngine(state.range(0)), int(state.range(1)));
    if (!bench.Ready(state))
        return;
    TRAMFlash image = Image();
    {
        TArchive store(0, image.Size, image);
        store.Load();
        SyncArchiveTable(*bench.Table, store, DecodeFlawRecord, 42);
    }
    size_t peak = 0;
    for (auto _ : state) {
        HeapPeak::Reset();
        size_t base = HeapPeak::Current();
        const long tripsBefore = bench.Relay ? bench.Relay->RoundTrips() : 0;
        TArchive store(0, image.Size, image);
        store.Load();
        TSyncTable done = SyncArchiveTable(*bench.Table, store, DecodeFlawRecord, 42);
        peak = std::max(peak, HeapPeak::Peak() - base);
        if (bench.Relay)
            state.counters["round_trips"] = double(bench.Relay->RoundTrips() - tripsBefore);
        if (done.Added != 0 || done.Rows != RecordCount)
            state.SkipWithError("the second synchronisation changed the table");
    }
    Report(state, peak);
}

} // namespace

// postgres 0: SQLite; 1: PostgreSQL, on its local socket (relay_ms 0) or through a relay adding
// 1 ms each way (a round trip of 2 ms, a server across a network).
BENCHMARK(BM_ResultsFirstSync65535)
    ->ArgNames({"postgres", "relay_ms"})
    ->Args({Sqlite, 0})
    ->Args({Postgres, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_ResultsFirstSync65535)
    ->ArgNames({"postgres", "relay_ms"})
    ->Args({Postgres, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ResultsSecondSync65535)
    ->ArgNames({"postgres", "relay_ms"})
    ->Args({Sqlite, 0})
    ->Args({Postgres, 0})
    ->Args({Postgres, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
