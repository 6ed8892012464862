// Moving 4 MiB through the chunked memory transfers on the simulated detector: the workstation's
// CPU time per MiB (the simulator's copying included) and the simulated bus time against what
// USB full speed allows for the same bytes.
#include "SimStore.h"
#include "SimUsb.h"
#include "UsbConnection.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int Size = 4 << 20;

struct TBench {
    TSimDevice Device;
    TUSBConnection Usb;
    TBench() {
        std::string error;
        ApplySimPreset(Device, "system", error);
        Usb.SetApi(BindSimUsb(&Device));
        Usb.CheckConnection();
    }
    ~TBench() { BindSimUsb(nullptr); }

    void Report(benchmark::State& state) {
        const TSimBusAccount& bus = Device.Bus;
        double runs = double(state.iterations());
        state.SetBytesProcessed(int64_t(state.iterations()) * Size);
        state.counters["bus_ms_per_MiB"] = bus.TimeUs / 1000.0 / runs / (Size / 1048576.0);
        state.counters["limit_ms_per_MiB"] = bus.LimitUs() / 1000.0 / runs / (Size / 1048576.0);
        state.counters["bus_vs_limit"] = bus.TimeUs / bus.LimitUs();
        state.counters["transfers"] = double(bus.Transfers) / runs;
    }
};

void BM_ReadData4MiB(benchmark::State& state) {
    TBench b;
    TByteVec target(Size);
    b.Device.Bus = TSimBusAccount();
    for (auto _ : state) {
        b.Usb.ReadData(target, 0, 1);
        benchmark::DoNotOptimize(target.data());
    }
    b.Report(state);
}

void BM_WriteData4MiB(benchmark::State& state) {
    TBench b;
    TByteVec data(Size, 0x5A);
    b.Device.Bus = TSimBusAccount();
    for (auto _ : state)
        b.Usb.WriteData(data.data(), Size, 0, 1);
    b.Report(state);
}

} // namespace

BENCHMARK(BM_ReadData4MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteData4MiB)->Unit(benchmark::kMillisecond);
