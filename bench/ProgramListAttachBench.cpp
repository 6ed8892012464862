// What building the program list costs the detector at attach: device commands per program
// record and the time they take on a full-speed USB link, for 50 and 500 programs. The list as the
// workstation loads it, and for comparison the same two scans reading every header and item on
// its own.
#include "ArcFlash.h"
#include "Cp1251.h"
#include "ProgramList.h"
#include "SimRecordWriter.h"
#include "SimStore.h"
#include "SimUsb.h"
#include "UsbConnection.h"

#include <benchmark/benchmark.h>

namespace {

// Programs as installed packages leave them (bodies of a few hundred bytes to tens of kilobytes,
// names and settings behind the body), every third with an archive record.
void LayPrograms(TSimDevice& device, int count) {
    TSimBytes& m = device.Memory[1];
    uint32_t page = device.Settings.PageSize[1];
    size_t at = 0;
    auto put = [&](const TSimBytes& r) {
        std::copy(r.begin(), r.end(), m.begin() + long(at));
        at += r.size();
    };
    const size_t bodies[] = {100, 700, 3000, 21000};
    for (int i = 0; i < count; ++i) {
        TSimRecordWriter w(page);
        w.Header(3, uint16_t(40 + i), uint16_t(100 + i), 0x21500000, 0x21400000, 1);
        w.Item(1, TSimBytes(bodies[i % 4], uint8_t(i)), true);
        w.Item(2, SimNames(EncodeCp1251("Программа ") + std::to_string(i), "Program " + std::to_string(i)));
        w.Item(4, TSimBytes(40, 0x33), true);
        put(w.Finish());
        if (i % 3 == 0) {
            TSimRecordWriter a(page);
            a.ArchiveHeader(1, uint16_t(40 + i), uint16_t(100 + i), 1);
            a.AreaItem(1, 4 * page);
            put(a.Finish());
        }
    }
    SimPut32(m, at, 0xFFFFFFFF);
}

struct TBench {
    TSimDevice Device;
    TUSBConnection Usb;
    TArcFlash Memory1{Usb};

    explicit TBench(int programs) {
        std::string error;
        ApplySimPreset(Device, "system", error);
        LayPrograms(Device, programs);
        Usb.SetApi(BindSimUsb(&Device));
        Usb.CheckConnection();
        Memory1.Init(1, uint16_t(Device.Settings.PageSize[1]), int32_t(Device.Settings.FlashSize[1]));
    }
    ~TBench() { BindSimUsb(nullptr); }
};

void Run(benchmark::State& state, const std::function<int(TUDataSource&)>& load) {
    int programs = int(state.range(0));
    TBench bench(programs);
    size_t commands = 0;
    uint64_t busUs = 0;
    for (auto _ : state) {
        bench.Device.CommandLog.clear();
        uint64_t before = bench.Device.Bus.TimeUs;
        if (load(bench.Memory1) != programs)
            state.SkipWithError("program list incomplete");
        commands = bench.Device.CommandLog.size();
        busUs = bench.Device.Bus.TimeUs - before;
    }
    state.counters["programs"] = programs;
    state.counters["device_commands"] = double(commands);
    state.counters["commands_per_program"] = double(commands) / programs;
    state.counters["usb_bus_ms"] = double(busUs) / 1000.0;
}

void BM_ProgramListAttach(benchmark::State& state) {
    Run(state, [](TUDataSource& memory1) {
        TProgramList list;
        list.Load(memory1);
        return list.Count();
    });
}

void BM_ProgramListAttachHeaderByHeader(benchmark::State& state) {
    Run(state, [](TUDataSource& memory1) {
        TArchive programs(0, memory1.Size, memory1, DecodeProgramColumns, IsProgramRecord);
        TArchive store(0, memory1.Size, memory1);
        programs.Load();
        store.Load();
        return programs.Count();
    });
}

} // namespace

BENCHMARK(BM_ProgramListAttach)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgramListAttachHeaderByHeader)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);
