// Installing a 1 MiB package with two archives on the simulated detector, with and without reading
// every record back: the workstation's CPU time, the simulated bus time and its ratio to what USB
// full speed needs for the same bytes.
//
// Every transfer starts a 1 ms frame of its own, so what is left above the limit is mostly one
// frame per command header and per answer. Each record goes in one write exchange (its bytes in
// slices of whole frames) and is read back in one read; what remains without the read-back is
// the three records' writes, the end mark behind the last one, the first record's Length and its
// read-back, the notice to the detector and the four reads of the chain walked anew: eleven
// headers, eleven answers (five of them acknowledgements) and the part-filled last frame of each
// write. The read-back adds one read exchange per record and one for the end mark.
#include "Defragmentation.h"
#include "Detector.h"
#include "Installer.h"
#include "InstantDefragWaiter.h"
#include "PackageManifest.h"
#include "ScriptedPrompter.h"
#include "SimStore.h"
#include "SimUsb.h"
#include "UsbConnection.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& p, const TByteVec& bytes) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A program of 1 MiB in all: a 900 KiB body and two archives.
std::string MakePackage(const fs::path& dir) {
    fs::create_directories(dir);
    TByteVec body(900 * 1024);
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = uint8_t(i * 31 + (i >> 9));
    WriteFile(dir / "body.bin", body);
    WriteFile(dir / "settings.bin", TByteVec(512, 0x5A));
    TPackageManifest m;
    m.ProgramId = 32;
    m.Version = 100;
    m.NameRu = "Бенчмарк";
    m.NameEn = "Benchmark";
    m.Records[0].Body = "body.bin";
    m.Settings = "settings.bin";
    m.Archives = {{64 * 1024, 1, 1}, {60 * 1024, 2, 1}};
    TByteVec package;
    std::string error;
    if (!BuildPackage(m, dir.string(), package, error))
        throw std::runtime_error(error);
    WriteFile(dir / "bench.pkg", package);
    return (dir / "bench.pkg").string();
}

void BM_Install1MiB(benchmark::State& state) {
    bool verify = state.range(0) != 0;
    fs::path dir = fs::temp_directory_path() / ("kesta-install-bench-" + std::to_string(getpid()));
    std::string path = MakePackage(dir);
    TSimDevice device;
    std::string error;
    ApplySimPreset(device, "system", error);
    TDetector detector;
    TUSBConnection& usb = detector.Usb;
    usb.SetApi(BindSimUsb(&device));
    usb.CheckConnection();
    TScriptedPrompter prompter;
    prompter.ThrowOnError = true;
    TInstantDefragWaiter waiter;
    TSimBusAccount bus;
    int64_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::fill(device.Memory[1].begin(), device.Memory[1].end(), 0xFF);
        detector.Attach();
        device.Bus = TSimBusAccount();
        state.ResumeTiming();
        TInstallEnv env =
            detector.InstallEnv(prompter, waiter, TLanguageId::English, verify, (dir / "backups").string());
        if (InstallPackage(env, path) != TInstallOutcome::Installed)
            state.SkipWithError("not installed");
        written = detector.Programs.Space().Occupied;
        bus.Transfers += device.Bus.Transfers;
        bus.Bytes += device.Bus.Bytes;
        bus.Packets += device.Bus.Packets;
        bus.TimeUs += device.Bus.TimeUs;
        for (int u = 0; u < 3; ++u) {
            bus.UseBytes[u] += device.Bus.UseBytes[u];
            bus.UseTimeUs[u] += device.Bus.UseTimeUs[u];
        }
    }
    double runs = double(state.iterations());
    state.counters["bytes_on_device"] = double(written);
    state.counters["bus_ms"] = bus.TimeUs / 1000.0 / runs;
    state.counters["limit_ms"] = bus.LimitUs() / 1000.0 / runs;
    state.counters["bus_vs_limit"] = bus.TimeUs / bus.LimitUs();
    state.counters["pct_of_limit"] = 100.0 * bus.LimitUs() / bus.TimeUs;
    state.counters["bytes_moved"] = double(bus.Bytes) / runs;
    state.counters["transfers"] = double(bus.Transfers) / runs;
    // Where the time beyond the limit goes: frames taken by command headers, by data pieces that
    // end inside a frame, and by answers (acknowledgements, headers read, the read-back).
    state.counters["over_commands_ms"] = bus.OverLimitUs(TSimBusUse::Command) / 1000.0 / runs;
    state.counters["over_data_ms"] = bus.OverLimitUs(TSimBusUse::Data) / 1000.0 / runs;
    state.counters["over_answers_ms"] = bus.OverLimitUs(TSimBusUse::Answer) / 1000.0 / runs;
    BindSimUsb(nullptr);
    fs::remove_all(dir);
}

} // namespace

BENCHMARK(BM_Install1MiB)->Arg(1)->Arg(0)->ArgName("verify")->Unit(benchmark::kMillisecond);
