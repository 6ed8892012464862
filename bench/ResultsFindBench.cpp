// Finding rows among 65,535 and exporting them, on a table a synchronisation filled: a filter to
// the first screen of rows with both counts ("312 of 48,210"), the same sorted by date, and the
// CSV export of every row. Each on SQLite and on the PostgreSQL server of KESTA_TEST_PG.
#include "HeapPeak.h"
#include "ResultsBenchDb.h"
#include "ResultsCsv.h"

namespace {

using namespace ResultsBench;

// What a results page shows at once.
constexpr int FirstScreen = 50;

// A table of RecordCount rows, filled once per engine and run.
TBench* Filled(benchmark::State& state) {
    NeedApplication();
    static std::unique_ptr<TBench> benches[2];
    const int engine = int(state.range(0));
    if (!benches[engine]) {
        benches[engine] = std::make_unique<TBench>(TEngine(engine));
        if (benches[engine]->Table && benches[engine]->Table->Writable()) {
            TRAMFlash image = Image();
            TArchive store(0, image.Size, image);
            store.Load();
            SyncArchiveTable(*benches[engine]->Table, store, DecodeFlawRecord, 42);
        }
    }
    return benches[engine]->Ready(state) ? benches[engine].get() : nullptr;
}

struct TCase {
    const char* What;
    TResultsFilter Filter;
    TResultsSort Sort;
};

std::vector<TCase> Cases() {
    TResultsFilter words, range, none;
    words.Search = "ЛОНЖЕРОН 1";
    range.From = QDate(2011, 2, 1);
    range.To = QDate(2011, 3, 31);
    range.Device = 42;
    TResultsSort byDate{"DateTime", true};
    return {{"search", words, {}},
            {"date range and device", range, {}},
            {"all, by date", none, byDate},
            {"search, by date", words, byDate},
            {"date range, by date", range, byDate}};
}

void BM_ResultsFindFirstScreen65535(benchmark::State& state) {
    TBench* bench = Filled(state);
    if (!bench)
        return;
    const TCase c = Cases()[size_t(state.range(1))];
    state.SetLabel(c.What);
    int64_t found = 0;
    for (auto _ : state) {
        found = bench->Table->CountRows(c.Filter);
        int64_t total = bench->Table->RowCount();
        std::vector<TResultRow> rows = bench->Table->FindRows(c.Filter, c.Sort, false, FirstScreen);
        benchmark::DoNotOptimize(total);
        if (rows.size() != size_t(std::min<int64_t>(found, FirstScreen)) || total != RecordCount)
            state.SkipWithError("the first screen does not match the count");
    }
    state.counters["found"] = double(found);
}

void BM_ResultsCsvExport65535(benchmark::State& state) {
    TBench* bench = Filled(state);
    if (!bench)
        return;
    QTemporaryDir out;
    const QString path = out.filePath("results.csv");
    size_t peak = 0;
    for (auto _ : state) {
        HeapPeak::Reset();
        size_t base = HeapPeak::Current();
        if (WriteResultsCsv(*bench->Table, TResultsFilter(), TResultsSort(), path) != RecordCount)
            state.SkipWithError("rows missing from the export");
        peak = std::max(peak, HeapPeak::Peak() - base);
    }
    state.counters["rows_per_s"] =
        benchmark::Counter(double(RecordCount), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_heap_MiB"] = double(peak) / 1048576.0;
}

} // namespace

// Argument 0: SQLite; 1: PostgreSQL. Then the case.
BENCHMARK(BM_ResultsFindFirstScreen65535)
    ->ArgNames({"postgres", "case"})
    ->ArgsProduct({{Sqlite, Postgres}, {0, 1, 2, 3, 4}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResultsCsvExport65535)
    ->ArgName("postgres")
    ->Arg(Sqlite)
    ->Arg(Postgres)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
