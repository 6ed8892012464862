// Fetching an archive area from the simulated detector and opening a store over it.
#include "ArchiveArea.h"
#include "ArcFlash.h"
#include "Archive.h"
#include "ArchiveRecords.h"
#include "RecHeader.h"
#include "SimDevice.h"
#include "SimStore.h"
#include "SimUsb.h"
#include "StoreFixtures.h"

#include <gtest/gtest.h>

TEST(ArchiveArea, FetchesTheAreaTheDeviceNames) {
    TSimDevice dev;
    std::string err;
    ASSERT_TRUE(ApplySimPreset(dev, "system", err)) << err;
    TUSBConnection usb(BindSimUsb(&dev));
    usb.CheckConnection();
    TArcFlash flash(usb);
    flash.Init(1, uint16_t(dev.Settings.PageSize[1]), int32_t(dev.Settings.FlashSize[1]));
    TArchive view(0, flash.Size, flash);
    view.Load();

    TArcLenInfo info(2);
    info.Numbers = {1, 2};
    info.Sizes = {100, 3000};
    std::vector<TArcStream> records;
    BuildArchiveRecords(32, 100, info, flash.PageSize, records);
    for (const TArcStream& r : records)
        view.AppendRecord(r);

    TRAMFlash image;
    std::vector<int32_t> progress;
    LoadArchiveArea(usb, 32, 2, image, uint32_t(flash.Size), [&](int32_t p) { progress.push_back(p); });
    EXPECT_EQ(image.Image.size(), 3072u - 56);
    EXPECT_EQ(GetU32(image.Image.data()), EndMark);
    EXPECT_EQ(progress.back(), 100);
    TArchive area(0, int32_t(image.Image.size()), image);
    area.Load();
    EXPECT_EQ(area.Count(), 0);

    // An archive the device does not know is an empty area, not an error.
    LoadArchiveArea(usb, 33, 2, image, uint32_t(flash.Size));
    EXPECT_TRUE(image.Image.empty());
}
