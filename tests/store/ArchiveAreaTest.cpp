// Fetching an archive area from the simulated detector and opening a store over it.
#include "ArchiveArea.h"
#include "ArcFlash.h"
#include "Archive.h"
#include "ArchiveRecords.h"
#include "Error.h"
#include "Items.h"
#include "ProgramHeader.h"
#include "RecHeader.h"
#include "SimDevice.h"
#include "SimStore.h"
#include "SimUsb.h"
#include "StoreFixtures.h"

#include <gtest/gtest.h>

namespace {

// A simulated detector from a preset, attached, with memory 1 as a data source.
struct TSimMemory1 {
    // Fields are built in the order declared, so Usb already exists when Flash binds to it;
    // reordering these members would hand Flash an unconstructed connection.
    TSimDevice Device;
    TUSBConnection Usb;
    TArcFlash Flash{Usb};

    // A preset that fails to apply is recorded as a test failure, not thrown, so the setup still
    // runs to the end.
    explicit TSimMemory1(const char* preset) {
        std::string err;
        EXPECT_TRUE(ApplySimPreset(Device, preset, err)) << err;
        Usb.SetApi(BindSimUsb(&Device));
        Usb.CheckConnection();
        // Memory 1 is sized from the page and flash sizes in the device settings that the preset
        // just filled in.
        Flash.Init(1, uint16_t(Device.Settings.PageSize[1]), int32_t(Device.Settings.FlashSize[1]));
    }
};

} // namespace

TEST(ArchiveArea, FetchesTheAreaTheDeviceNames) {
    TSimMemory1 sim("system");
    TUSBConnection& usb = sim.Usb;
    TArcFlash& flash = sim.Flash;
    TArchive view(0, flash.Size, flash);
    view.Load();

    TArcLenInfo info(2);
    info.Numbers = {1, 2};
    info.Sizes = {100, 3000};
    std::vector<TArcStream> records;
    // Archive 1 gets 100 bytes and archive 2 gets 3000 bytes of room, in records of program 32,
    // version 100, appended to the device's memory through the view.
    BuildArchiveRecords(32, 100, info, flash.PageSize, records);
    for (const TArcStream& r : records)
        view.AppendRecord(r);

    TRAMFlash image;
    std::vector<int32_t> progress;
    LoadArchiveArea(usb, 32, 2, image, uint32_t(flash.Size), [&](int32_t p) { progress.push_back(p); });
    // The fetched image holds only the archive's room, not the record in front of it, and begins
    // with an end mark, so a store over it lists nothing.
    EXPECT_EQ(image.Image.size(), 3072u - 56);
    EXPECT_EQ(GetU32(image.Image.data()), EndMark);
    // The callback ends on 100 once the whole area has arrived.
    EXPECT_EQ(progress.back(), 100);
    TArchive area(0, int32_t(image.Image.size()), image);
    area.Load();
    EXPECT_EQ(area.Count(), 0);

    // An archive the device does not know is an empty area, not an error.
    LoadArchiveArea(usb, 33, 2, image, uint32_t(flash.Size));
    // Asking for an archive the device does not know clears the image instead of throwing.
    EXPECT_TRUE(image.Image.empty());
}

TEST(ArchiveArea, DemoDetectorReadsBackThroughTheStore) {
    TSimMemory1 sim("demo");
    TUSBConnection& usb = sim.Usb;
    TArcFlash& flash = sim.Flash;

    // Only records whose item 0 starts with the byte 3 are listed and counted.
    auto programs = [](TArchive& s, int32_t address) {
        uint8_t kind = 0;
        ReadItem(s.Source, address, 0, &kind, 1);
        return kind == 3;
    };
    TArchive view(0, flash.Size, flash, {}, programs);
    view.Load();
    std::vector<int> ids;
    for (int i = 0; i < view.Count(); ++i) {
        uint8_t h[TProgramHeader::ByteSize];
        view.ReadItem(i, 0, h, sizeof h);
        TProgramHeader p = TProgramHeader::FromBytes(h);
        // Program and version are packed into one number, so 32105 is program 32, version 105.
        ids.push_back(p.ProgramId * 1000 + p.Version);
        EXPECT_EQ(view.Records[size_t(i)].Address % flash.PageSize, 0) << "records start on pages";
    }
    EXPECT_EQ(ids, (std::vector<int>{32105, 33110, 40101}));
    EXPECT_GT(view.DeadBytes, 0) << "the replaced impedance program is still there, removed";

    struct {
        uint16_t program, archive;
        int records;
    } areas[] = {{32, 2, 6}, {33, 2, 4}, {33, 5, 0}};
    for (auto a : areas) {
        TRAMFlash image;
        LoadArchiveArea(usb, a.program, a.archive, image, uint32_t(flash.Size));
        TArchive store(0, int32_t(image.Image.size()), image);
        store.Load();
        EXPECT_EQ(store.Count(), a.records) << a.program << "/" << a.archive;
        for (int i = 0; i < store.Count(); ++i) {
            TByteVec cscan;
            store.ReadItemBytes(i, 6, cscan);
            uint8_t geometry[6] = {};
            store.ReadItem(i, 1, geometry, 6);
            // Item 6 must hold as many bytes as the product of the first two 16-bit values of item
            // 1.
            EXPECT_EQ(cscan.size(), size_t(GetU16(geometry) * GetU16(geometry + 2)));
            std::string name;
            ReadItemText(image, store.Records[size_t(i)].Address, 2, name);
            EXPECT_FALSE(name.empty());
        }
    }
}

TEST(ArchiveArea, AreaOutsideTheMemoryIsRefusedBeforeReading) {
    TSimMemory1 sim("system");
    // An archive record whose item 1 claims 256 MiB: the device reports that as the area.
    TSimBytes& m = sim.Device.Memory[1];
    // clang-format off
    const uint8_t record[] = {
        0x00, 0x01, 0, 0, 0, 0, 5, 0,          // record of 256 bytes
        30, 0, 0, 0, 0, 0, 5, 0,               // item 0
        1, 0, 32, 0, 100, 0, 2, 0, 0, 0,       // Kind 1, program 32, version 100, archive 2
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    // reserved
        0, 0, 0, 0x10, 1, 0, 5, 0,             // item 1 of 0x10000000 bytes
    };
    // clang-format on
    std::copy(std::begin(record), std::end(record), m.begin());
    TRAMFlash image;
    // A non-empty image lets the last check show that a refused fetch leaves the caller's image as
    // it was.
    image.Image = {7};
    try {
        // The record claims a 256 MiB item, far beyond the flash size passed here, so the fetch is
        // refused with IDS_CorruptChain.
        LoadArchiveArea(sim.Usb, 32, 2, image, uint32_t(sim.Flash.Size));
        ADD_FAILURE() << "accepted";
    } catch (const TKestaError& e) {
        EXPECT_EQ(e.Message.Id, "IDS_CorruptChain");
    }
    EXPECT_EQ(image.Image, TByteVec{7});
}
