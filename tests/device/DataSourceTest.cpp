/*
 * Drives the flash reader, the exchange bracket and the device queries through a real USB
 * connection object bound to a simulated device. The fixture loads the "system" preset, binds the
 * simulated USB to it, checks the connection and then clears the command log. Each test therefore
 * sees only the commands it caused, and TearDown unbinds the device before it is destroyed.
 */
#include "ArcFlash.h"
#include "DeviceCommands.h"
#include "Error.h"
#include "RamFlash.h"
#include "SimStore.h"
#include "SimUsb.h"
#include "UsbConnection.h"

#include <gtest/gtest.h>

namespace {

class OnSimulator : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(ApplySimPreset(Device, "system", error)) << error;
        Usb.SetApi(BindSimUsb(&Device));
        ASSERT_TRUE(Usb.CheckConnection());
        // The connection check itself sends commands, so the log is cleared after it.
        Device.CommandLog.clear();
    }
    void TearDown() override { BindSimUsb(nullptr); }

    // Besides collecting the lengths, this fails the test if any logged command is not a write to
    // the given memory.
    std::vector<int> WriteLengths(uint16_t memID) const {
        std::vector<int> lengths;
        for (const TCmdHeader& h : Device.CommandLog) {
            EXPECT_EQ(h.Cmd, CmdWriteMem);
            EXPECT_EQ(h.MemID, memID);
            lengths.push_back(h.Len);
        }
        return lengths;
    }

    TSimDevice Device;
    TUSBConnection Usb;
};

// An 8-byte read is a single read command for exactly those bytes. The byte set in the simulator
// comes back, while untouched byte 0 keeps the simulator's 0xFF.
TEST_F(OnSimulator, ArcFlashReadIsOneExchange) {
    TArcFlash flash(Usb);
    flash.Init(1, 256, int32_t(Device.Memory[1].size()));
    Device.Memory[1][3] = 0x42;
    uint8_t buffer[8] = {};
    flash.ReadAt(0, buffer, 8);
    ASSERT_EQ(Device.CommandLog.size(), 1u);
    const TCmdHeader& h = Device.CommandLog[0];
    EXPECT_EQ(h.Cmd, CmdReadMem);
    EXPECT_EQ(h.MemID, 1);
    EXPECT_EQ(h.Addr, 0u);
    EXPECT_EQ(h.Len, 8);
    EXPECT_EQ(buffer[3], 0x42);
    EXPECT_EQ(buffer[0], 0xFF);
}

// 600 bytes go out as twenty writes of 30 bytes, and 601 bytes add a one-byte tail. The data must
// land at 0x1000 without the simulator recording any protocol violation.
TEST_F(OnSimulator, ArcFlashWritesInPiecesCarryingItsMemory) {
    TArcFlash flash(Usb);
    flash.Init(1, 256, int32_t(Device.Memory[1].size()));
    std::vector<uint8_t> data(601);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 3);
    flash.WriteAt(0x100, data.data(), 600);
    EXPECT_EQ(WriteLengths(1), std::vector<int>(20, 30));
    Device.CommandLog.clear();
    flash.WriteAt(0x1000, data.data(), 601);
    std::vector<int> expected(20, 30);
    expected.push_back(1);
    EXPECT_EQ(WriteLengths(1), expected);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), Device.Memory[1].begin() + 0x1000));
    EXPECT_TRUE(Device.Violations.empty());
}

// Clearing Ready makes the state query answer not ready without an error. After an unplug has been
// noticed by CheckConnection, the same query throws TDeviceError.
TEST_F(OnSimulator, StateAndIdentityQueries) {
    EXPECT_TRUE(IsServiceReady(Usb));
    TDeviceInfo info = QueryDeviceInfo(Usb);
    EXPECT_EQ(info.SerialNo, 42u);
    EXPECT_TRUE(info.HasSystemProgram());
    EXPECT_EQ(info.FlashSize[1], Device.Settings.FlashSize[1]);
    Device.Settings.Ready = false;
    EXPECT_FALSE(IsServiceReady(Usb));
    Device.Unplug();
    Usb.CheckConnection();
    EXPECT_THROW(IsServiceReady(Usb), TDeviceError);
}

// Exactly one handle remains open after the replug, so the handle from before the unplug has been
// closed.
TEST_F(OnSimulator, ReplugBetweenTwoChecksReopensTheDevice) {
    Device.Unplug();
    Device.Plug();
    EXPECT_TRUE(Usb.CheckConnection()) << "a new device node is a change";
    EXPECT_TRUE(IsServiceReady(Usb)) << "transfers go to the new handle";
    EXPECT_FALSE(Usb.CheckConnection());
    EXPECT_EQ(SimUsbState().OpenHandles, 1);
}

// The bracket sends begin-exchange when built and end-exchange when the exception unwinds it, so
// the device does not stay in an exchange.
TEST_F(OnSimulator, ExchangeBracketClosesOnErrors) {
    try {
        TExchangeBracket bracket(Usb);
        EXPECT_TRUE(Device.InExchange());
        throw TKestaError(TMessage("IDS_InvalidPackage"));
    } catch (const TKestaError&) {
    }
    EXPECT_FALSE(Device.InExchange());
    ASSERT_EQ(Device.CommandLog.size(), 2u);
    EXPECT_EQ(Device.CommandLog[0].Cmd, CmdBeginExchange);
    EXPECT_EQ(Device.CommandLog[1].Cmd, CmdEndExchange);
}

// Copy construction and assignment give independent images. ReadAt throws when offset plus length
// passes the end (2+3 > 4) or the offset is negative.
TEST(RamFlash, CopiesAreIndependentAndReadsStayInside) {
    TRAMFlash a;
    a.Image = {1, 2, 3, 4};
    TRAMFlash b = a;
    b.Image[0] = 9;
    TRAMFlash c;
    c = a;
    a.Image[1] = 8;
    EXPECT_EQ(a.Image, (TByteVec{1, 8, 3, 4}));
    EXPECT_EQ(b.Image, (TByteVec{9, 2, 3, 4}));
    EXPECT_EQ(c.Image, (TByteVec{1, 2, 3, 4}));
    uint8_t out[4] = {};
    c.ReadAt(1, out, 3);
    EXPECT_EQ(out[2], 4);
    EXPECT_THROW(c.ReadAt(2, out, 3), TKestaError);
    EXPECT_THROW(c.ReadAt(-1, out, 1), TKestaError);
}

} // namespace
