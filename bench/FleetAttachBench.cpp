// The register update at attach: the demo detector as read (identity, system version, program
// headers) written to a register that already holds 200 detectors, on SQLite and PostgreSQL. Each
// iteration is what an attach adds: the snapshot and one upsert in its own transaction.
#include "Detector.h"
#include "FleetRecorder.h"
#include "ResultsBenchDb.h"
#include "SimStore.h"

#include <QTemporaryDir>

using namespace ResultsBench;

static void BM_FleetUpdateAtAttach(benchmark::State& state) {
    NeedApplication();
    TBench bench(TEngine(state.range(0)));
    if (!bench.Ready(state))
        return;
    QTemporaryDir dir;
    std::string error;
    const std::string sim = dir.filePath("sim").toStdString();
    TDetector d;
    if (!InitSimFolder(sim, "demo", error) || !d.Open(sim, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    d.CheckConnection();
    TFleetRecorder recorder({"bench-1", "bench"}, TLanguageId::Russian);
    recorder.SetDatabase(bench.Db.get());
    TFleetRegister* reg = recorder.Register();
    for (int serial = 1000; serial < 1200; ++serial) {
        TFleetEntry e;
        e.Serial = serial;
        e.Programs = std::vector<TFleetProgram>{{32, "Импеданс", 100}};
        reg->Record(e);
    }
    for (auto _ : state) {
        TMessage warning = recorder.DetectorSeen(d);
        if (!warning.Id.empty()) {
            state.SkipWithError(warning.Detail.c_str());
            break;
        }
    }
    d.Close();
}
BENCHMARK(BM_FleetUpdateAtAttach)
    ->ArgName("engine")
    ->Arg(Sqlite)
    ->Arg(Postgres)
    ->Unit(benchmark::kMillisecond);
