// Downloading both memories of the demo detector (1 MiB + 8 MiB) into image files: the simulated
// bus time against what USB full speed allows for the same bytes, and the PC's CPU time per MiB
// (reading, the simulator's copying and writing the files).
#include "FlashImages.h"
#include "SimStore.h"
#include "SimUsb.h"
#include "UsbConnection.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void BM_DownloadFlashImagesDemo(benchmark::State& state) {
    TSimDevice device;
    std::string error;
    if (!ApplySimPreset(device, "demo", error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    TUSBConnection usb;
    usb.SetApi(BindSimUsb(&device));
    usb.CheckConnection();
    fs::path dir = fs::temp_directory_path() / ("kesta-bench-images-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::array<uint32_t, 2> sizes{uint32_t(device.Memory[0].size()), uint32_t(device.Memory[1].size())};
    double mib = double(sizes[0] + sizes[1]) / 1048576.0;
    device.Bus = TSimBusAccount();
    double cpu = 0;
    for (auto _ : state) {
        double start = CpuSeconds();
        DownloadFlashImages(usb, sizes, dir.string());
        cpu += CpuSeconds() - start;
    }
    double runs = double(state.iterations());
    const TSimBusAccount& bus = device.Bus;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sizes[0] + sizes[1]));
    state.counters["MiB"] = mib;
    state.counters["cpu_ms_per_MiB"] = cpu * 1000.0 / runs / mib;
    state.counters["bus_s"] = bus.TimeUs / 1e6 / runs;
    state.counters["limit_s"] = bus.LimitUs() / 1e6 / runs;
    state.counters["bus_vs_limit"] = bus.TimeUs / bus.LimitUs();
    state.counters["transfers"] = double(bus.Transfers) / runs;
    BindSimUsb(nullptr);
    fs::remove_all(dir);
}

} // namespace

BENCHMARK(BM_DownloadFlashImagesDemo)->Unit(benchmark::kMillisecond);
