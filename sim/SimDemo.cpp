// The demo detector's memory 1, laid out as the workstation leaves it after installing packages:
// the FPGA image record of the system package, an impedance program that was updated (the old
// records removed, not yet packed away), the impedance and eddy-current programs with archives
// holding inspection records, and a thickness gauge without archives.
#include "Cp1251.h"
#include "PackedDateTime.h"
#include "SimFlawRecords.h"
#include "SimRecordWriter.h"

#include <algorithm>

namespace {

TSimBytes Words(std::initializer_list<uint32_t> values) {
    TSimBytes b(values.size() * 4);
    size_t at = 0;
    for (uint32_t v : values) {
        SimPut32(b, at, v);
        at += 4;
    }
    return b;
}

// Program code is not run by the simulator; a recognisable pattern stands in for it.
TSimBytes Body(size_t size, uint8_t seed) {
    TSimBytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = uint8_t((i * 37 + seed) ^ (i >> 7));
    return b;
}

TSimBytes Chain(std::initializer_list<TSimInspection> records) {
    return SimInspectionChain(std::vector<TSimInspection>(records));
}

struct TArchiveSpec {
    uint32_t Number;
    uint8_t Kind;
    uint32_t Size;
    TSimBytes Chain;
};

struct TProgramSpec {
    uint16_t Id;
    uint16_t Version;
    const char* NameRu;
    const char* NameEn;
    size_t BodySize;
    TPackedDateTime Created;
    TPackedDateTime Loaded;
    std::vector<TArchiveSpec> Archives;
};

// Writes records at the end of a chain and keeps track of where it ends.
class TChainWriter {
public:
    TChainWriter(TSimBytes& memory, uint32_t page) : Memory(memory), Page(page) {}

    // false when the memory has no room for the record and the end mark behind it.
    bool Put(const TSimBytes& record, bool live = true) {
        if (At + record.size() + 4 > Memory.size())
            return false;
        std::copy(record.begin(), record.end(), Memory.begin() + At);
        if (!live)
            SimPut16(Memory, At + 6, 0);
        At += uint32_t(record.size());
        SimPut32(Memory, At, 0xFFFFFFFF);
        return true;
    }

    // The program record padded as the workstation writes it (body and settings ending on pages),
    // then one archive record per archive.
    bool Program(const TProgramSpec& p, bool live = true) {
        TSimRecordWriter w(Page);
        w.Header(3, p.Id, p.Version, p.Loaded.Value, p.Created.Value, uint16_t(p.Archives.size()));
        w.Item(1, Body(p.BodySize, uint8_t(p.Id)), true);
        std::string ru = EncodeCp1251(p.NameRu);
        w.Item(2, SimNames(ru, p.NameEn));
        TSimBytes sizeItem, numberItem, kindItem;
        for (const TArchiveSpec& a : p.Archives) {
            TSimBytes s = Words({a.Size}), n = Words({a.Number}), k = Words({a.Kind});
            sizeItem.insert(sizeItem.end(), s.begin(), s.end());
            numberItem.insert(numberItem.end(), n.begin(), n.end());
            kindItem.insert(kindItem.end(), k.begin(), k.end());
        }
        w.Item(3, sizeItem);
        w.Item(11, numberItem);
        w.Item(14, kindItem);
        TSimBytes settings(96);
        for (size_t i = 0; i < settings.size(); ++i)
            settings[i] = uint8_t(i % 9);
        w.Item(4, settings, true);
        TSimBytes record = w.Finish();

        std::vector<TSimBytes> archives;
        uint32_t total = uint32_t(record.size());
        for (const TArchiveSpec& a : p.Archives) {
            TSimRecordWriter ar(Page);
            ar.ArchiveHeader(1, p.Id, p.Version, a.Number);
            ar.Item(10, TSimBytes{0, a.Kind});
            uint32_t length = (a.Size + 56 + Page - 1) / Page * Page;
            ar.AreaItem(1, length, a.Chain);
            archives.push_back(ar.Finish());
            total += uint32_t(archives.back().size());
        }
        SimPut32(record, 16 + 6, total);
        if (!Put(record, live))
            return false;
        for (const TSimBytes& a : archives)
            if (!Put(a, live))
                return false;
        return true;
    }

private:
    TSimBytes& Memory;
    uint32_t Page;
    uint32_t At = 0;
};

TPackedDateTime Stamp(int y, int mo, int d, int h, int mi, int s = 0) {
    return TPackedDateTime::Pack(y, mo, d, h, mi, s);
}

} // namespace

bool ApplyDemoPrograms(TSimDevice& device, std::string& error, bool damagedRecord) {
    uint32_t page = device.Settings.PageSize[1];
    TChainWriter chain(device.Memory[1], page);

    // The FPGA configuration the system package brought along.
    TSimRecordWriter fpga(page);
    fpga.ArchiveHeader(2, 1, 102, 0);
    fpga.Item(1, Body(6000, 0x6A), true);
    bool ok = chain.Put(fpga.Finish());

    const char* impedanceRu = "Дефектоскоп импедансный";
    const char* impedanceEn = "Impedance flaw detector";
    TSimBytes impedanceResults =
        Chain({{Stamp(2010, 3, 15, 10, 20), 1201, 7, "Обшивка крыла, панель 3", "ИП-12", 2},
               {Stamp(2010, 3, 15, 10, 41, 12), 1201, 7, "Обшивка крыла, панель 4", "ИП-12", 0},
               {Stamp(2010, 3, 16, 9, 5, 40), 1202, 12, "Лонжерон 2", "ИП-12", 3},
               {Stamp(2010, 4, 2, 15, 58, 3), 87, 3, "Panel 7 (test piece)", "IP-8", 1},
               {Stamp(2010, 4, 2, 16, 10, 30), 87, 5, "Люк 1, окантовка", "IP-8", 5, 64, 40, 1, true},
               {Stamp(2010, 4, 9, 11, 3, 0), 1202, 12, "Лонжерон 3", "ИП-12", 0, 32, 24, 3, true}});
    std::vector<TSimInspection> eddy = {
        {Stamp(2010, 5, 20, 8, 30), 5012, 41, "Лопатка 12", "ВТП-5", 1},
        {Stamp(2010, 5, 20, 8, 47, 55), 5012, 41, "Лопатка 13", "ВТП-5", 4},
        {Stamp(2010, 6, 1, 13, 2, 9), 5020, 44, "Диск, ступица", "ВТП-7", 2},
        {Stamp(2010, 6, 1, 13, 20, 41), 5020, 45, "Диск, обод", "ВТП-7", 3, 64, 48, 1, true}};
    eddy[1].BrokenImage = damagedRecord;
    TSimBytes eddyResults = SimInspectionChain(eddy);
    // In chain order; the first impedance program was replaced by the second and is removed.
    const std::pair<TProgramSpec, bool> programs[] = {
        {{32,
          100,
          impedanceRu,
          impedanceEn,
          3000,
          Stamp(2009, 4, 20, 14, 30),
          Stamp(2009, 6, 1, 9, 0),
          {{2, 1, 65536, {}}}},
         false},
        {{32,
          105,
          impedanceRu,
          impedanceEn,
          3200,
          Stamp(2010, 1, 11, 8, 0, 30),
          Stamp(2010, 2, 3, 11, 12),
          {{2, 1, 98304, impedanceResults}}},
         true},
        {{33,
          110,
          "Вихретоковый дефектоскоп",
          "Eddy-current flaw detector",
          4100,
          Stamp(2009, 11, 5, 16, 45, 10),
          Stamp(2010, 2, 3, 11, 20),
          {{2, 2, 131072, eddyResults}, {5, 0xFF, 1000, {}}}},
         true},
        {{40,
          101,
          "Толщиномер ультразвуковой",
          "Ultrasonic thickness gauge",
          2600,
          Stamp(2010, 7, 7, 12, 0),
          Stamp(2010, 8, 1, 10, 10),
          {}},
         true},
    };
    for (const auto& [program, live] : programs)
        ok = ok && chain.Program(program, live);
    if (!ok)
        error = "memory 1 of " + std::to_string(device.Memory[1].size()) + " bytes is too small for the demo";
    return ok;
}
