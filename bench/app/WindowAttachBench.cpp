// How long the window takes from start to a filled device page, and what the attach costs the
// detector: commands sent and the time they would take on the USB link.
#include "Cp1251.h"
#include "Station.h"

#include <QApplication>
#include <QTableWidget>
#include <benchmark/benchmark.h>

namespace {

// Builds count fake programs, each with a CP1251-encoded Russian name, an English name, two 16-bit
// fields of 40 + i and 100 + i, and a 32-bit field of 4096 + 512·i; for i = 2 these are 42, 102
// and 5120.
std::vector<TFakeProgram> Programs(int count) {
    std::vector<TFakeProgram> list;
    for (int i = 0; i < count; ++i) {
        std::string n = std::to_string(i);
        list.push_back({EncodeCp1251("Программа ") + n, "Program " + n, uint16_t(40 + i), uint16_t(100 + i),
                        uint32_t(4096 + 512 * i)});
    }
    return list;
}

void BM_StartToFilledWindow(benchmark::State& state) {
    int count = int(state.range(0));
    size_t commands = 0;
    double busMs = 0;
    for (auto _ : state) {
        // Building the station, installing the programs and clearing the command log stay outside
        // the timing, so only Show is measured and the log and bus counter count just what the
        // attach sends.
        state.PauseTiming();
        TStation station("system");
        station.Create();
        InstallPrograms(station.Device(), Programs(count));
        station.Device().CommandLog.clear();
        uint64_t busBefore = station.Device().Bus.TimeUs;
        state.ResumeTiming();

        station.Show();
        // A run counts only when the program list shows one row per installed program.
        if (station.Form().ProgramsSheet->ProgramListView->rowCount() != count)
            state.SkipWithError("program list not filled");

        state.PauseTiming();
        // These keep the last iteration's values, which are the ones reported.
        commands = station.Device().CommandLog.size();
        busMs = double(station.Device().Bus.TimeUs - busBefore) / 1000.0;
        station.Stop();
        state.ResumeTiming();
    }
    state.counters["programs"] = count;
    state.counters["device_commands"] = double(commands);
    // Left out for 0 programs, where the ratio would divide by zero.
    if (count)
        state.counters["commands_per_program"] = double(commands) / count;
    state.counters["usb_bus_ms"] = busMs;
}
BENCHMARK(BM_StartToFilledWindow)->Arg(0)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Qt runs offscreen unless the caller chose a platform; this must come before QApplication is
    // built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
