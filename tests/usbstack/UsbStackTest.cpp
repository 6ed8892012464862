// TUSBConnection over the production libusb-0.1 call table, with the simulated detector behind
// usbfs in a testbed: what the library makes of the transport's calls on the wire.
#include "StackTestCase.h"

#include "CmdHeader.h"
#include "DeviceCommands.h"
#include "Error.h"
#include "SimDevice.h"
#include "SimStore.h"
#include "SimUsb.h"
#include "UsbConnection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <tuple>

namespace {

class UsbStackTest : public TStackTestCase {
protected:
    void SetUp() override {
        StartTestbed(true);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(Usb.CheckConnection());
        Usbfs().Urbs.clear();
    }
    TUsbfsHandler& Usbfs() { return Bed->Usbfs(); }

    // Bulk transfers the detector saw, as (endpoint, bytes offered or sent, bytes moved).
    std::vector<std::tuple<int, int, int>> Wire() {
        std::vector<std::tuple<int, int, int>> w;
        for (const TUrbRecord& u : Usbfs().Urbs)
            w.emplace_back(u.Endpoint, u.Length, u.Actual);
        return w;
    }
};

TEST_F(UsbStackTest, IdentityReadThroughLibusbIsTheSimulatorsAndComesInWholePackets) {
    ASSERT_TRUE(IsServiceReady(Usb));
    Usbfs().Urbs.clear();
    TDeviceInfo info = QueryDeviceInfo(Usb);

    // The 82-byte record is read into a 128-byte buffer; the reply is cut back to 82.
    EXPECT_EQ(Wire(), (std::vector<std::tuple<int, int, int>>{{0x02, 12, 12}, {0x81, 128, 82}}));
    EXPECT_EQ(Exchange(Usb, TCmdHeader(CmdGetDeviceInfo, 0, 0, 82), 82).size(), 82u);

    TUSBConnection direct(BindSimUsb(&Sim));
    ASSERT_TRUE(direct.CheckConnection());
    EXPECT_EQ(info, QueryDeviceInfo(direct));
    BindSimUsb(nullptr);
    EXPECT_TRUE(info.HasSystemProgram());
}

// libusb moves at most 16 KiB per request, so a long answer arrives in several.
TEST_F(UsbStackTest, ReadsOfferTheNextWholePacketAndKeepTheAskedBytes) {
    for (size_t i = 0; i < 40000; ++i)
        Sim.Memory[1][i] = uint8_t(i * 13 + i / 256);
    for (int len : {1, 63, 64, 65, 82, 200, 40000}) {
        SCOPED_TRACE(len);
        Usbfs().Urbs.clear();
        std::vector<uint8_t> got(size_t(len), 0xEE);
        Usb.ReadBlock(got.data(), len, 0, 1);
        std::vector<std::tuple<int, int, int>> wire{{0x02, 12, 12}};
        for (int left = (len + 63) / 64 * 64, moved = len; left > 0; left -= 16384, moved -= 16384)
            wire.emplace_back(0x81, std::min(left, 16384), std::min(moved, 16384));
        EXPECT_EQ(Wire(), wire);
        EXPECT_EQ(got, std::vector<uint8_t>(Sim.Memory[1].begin(), Sim.Memory[1].begin() + len));
    }
}

TEST_F(UsbStackTest, ChunkedWriteGoesAsTwentyExchangesOfThirtyBytes) {
    const uint32_t addr = 0x100000;
    std::vector<uint8_t> data(600);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7);
    std::vector<int> progress;
    int pumps = 0;
    Usb.MessagePump = [&] { ++pumps; };
    Sim.CommandLog.clear();
    Usb.WriteData(data.data(), int(data.size()), addr, 1, [&](int32_t p) { progress.push_back(p); });

    std::vector<std::tuple<int, int, int>> exchange, wire;
    std::vector<int> steps{0};
    for (int i = 0; i < 20; ++i) {
        wire.insert(wire.end(), {{0x02, 12, 12}, {0x02, 30, 30}, {0x81, 64, 64}});
        ASSERT_LT(size_t(i), Sim.CommandLog.size());
        EXPECT_EQ(Sim.CommandLog[size_t(i)].Cmd, CmdWriteMem);
        EXPECT_EQ(Sim.CommandLog[size_t(i)].Addr, addr + 30u * uint32_t(i));
        EXPECT_EQ(Sim.CommandLog[size_t(i)].Len, 30);
        steps.push_back(i * 100 / 19);
    }
    EXPECT_EQ(Sim.CommandLog.size(), 20u);
    EXPECT_EQ(Wire(), wire);
    EXPECT_EQ(progress, steps);
    EXPECT_EQ(pumps, 20);
    EXPECT_EQ(std::vector<uint8_t>(Sim.Memory[1].begin() + addr, Sim.Memory[1].begin() + addr + 600), data);
    EXPECT_TRUE(Sim.Violations.empty());
}

// Pulled out during a piece's data (the device takes half of it and vanishes), or between two
// pieces while the window's message pump runs: the write stops there with a device error.
TEST_F(UsbStackTest, UnplugInTheMiddleOfAChunkedWriteEndsWithADeviceError) {
    struct TCase {
        const char* Name;
        bool DuringTransfer;
        size_t CommandsSent;
        const char* Why;
    };
    const TCase cases[] = {
        {"during piece 11", true, 11, "short transfer (0 bytes)"},
        {"after piece 10", false, 10, "No such device"},
    };
    const uint32_t addr = 0x100000;
    std::vector<uint8_t> data(600, 0x5A);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (!Bed->Plugged()) {
            Bed->Plug();
            ASSERT_TRUE(Usb.CheckConnection());
        }
        Sim.CommandLog.clear();
        int pieces = 0;
        if (c.DuringTransfer) // each piece is header, data, acknowledgement
            Sim.Faults.push_back({TSimFaultKind::Unplug, Sim.TransferCount() + 10 * 3 + 2});
        Usb.MessagePump = [&] {
            if (++pieces == 10 && !c.DuringTransfer)
                Bed->Unplug();
        };
        try {
            Usb.WriteData(data.data(), int(data.size()), addr, 1);
            ADD_FAILURE() << "the write reported success";
        } catch (const TDeviceError& e) {
            EXPECT_NE(std::string(e.what()).find("failed to write 30 bytes of memory 1"), std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find(c.Why), std::string::npos) << e.what();
        }
        EXPECT_EQ(Sim.CommandLog.size(), c.CommandsSent) << "pieces went out after the failed one";
        EXPECT_FALSE(Bed->Plugged());
        // The removal is then seen like any other.
        EXPECT_TRUE(Usb.CheckConnection());
        EXPECT_FALSE(Usb.Connected);
    }
}

// The device never answers: libusb waits out the 5 s time-out, discards the transfer and reaps
// it; the link works again for the next command.
TEST_F(UsbStackTest, UnansweredReadTimesOutAndTheLinkRecovers) {
    Sim.Faults.push_back({TSimFaultKind::Timeout, Sim.TransferCount() + 2});
    try {
        QueryDeviceInfo(Usb);
        ADD_FAILURE() << "a timed-out read reported success";
    } catch (const TDeviceError& e) {
        EXPECT_NE(std::string(e.what()).find("timed out"), std::string::npos) << e.what();
    }
    ASSERT_EQ(Usbfs().Urbs.size(), 2u);
    EXPECT_EQ(Usbfs().Urbs[1].Status, -EINPROGRESS);
    EXPECT_TRUE(QueryDeviceInfo(Usb).HasSystemProgram());
}

} // namespace

namespace {

// A node without write access: libusb opens it read-only and the kernel refuses every request.
class ReadOnlyNodeTest : public TStackTestCase {
protected:
    void SetUp() override {
        StartTestbed(false);
        ASSERT_FALSE(HasFatalFailure());
        Bed->Usbfs().ReadOnlyNode = true;
        Bed->Plug();
    }
};

// Seen but not opened, so the programs can tell the user about access rather than a silent
// detector; once access is given, plugging it in again (between two checks) opens it.
TEST_F(ReadOnlyNodeTest, IsPresentWithoutAHandleUntilPluggedInAgainWithAccess) {
    EXPECT_TRUE(Usb.CheckConnection());
    EXPECT_TRUE(Usb.Connected);
    EXPECT_EQ(Usb.Handle, nullptr);
    EXPECT_TRUE(Bed->Usbfs().Requests.empty());
    EXPECT_FALSE(Usb.CheckConnection());
    EXPECT_EQ(Usb.Handle, nullptr);

    Bed->Usbfs().ReadOnlyNode = false;
    Bed->Unplug();
    Bed->Plug();
    EXPECT_TRUE(Usb.CheckConnection());
    ASSERT_NE(Usb.Handle, nullptr);
    EXPECT_TRUE(IsServiceReady(Usb));
}

} // namespace

namespace {

class UnreadableNodeTest : public TStackTestCase {
protected:
    void SetUp() override {
        StartTestbed(true);
        ASSERT_FALSE(HasFatalFailure());
        Bed->HideNode();
    }
};

// libusb leaves out a detector whose node it cannot read; the kernel's own list still has it, so
// it is present without a handle (the access message) instead of absent.
TEST_F(UnreadableNodeTest, IsPresentWithoutAHandleUntilUnplugged) {
    EXPECT_TRUE(Usb.CheckConnection());
    EXPECT_TRUE(Usb.Connected);
    EXPECT_EQ(Usb.Handle, nullptr);
    EXPECT_FALSE(Usb.CheckConnection()) << "nothing changed between two checks";

    Bed->Unplug();
    EXPECT_TRUE(Usb.CheckConnection());
    EXPECT_FALSE(Usb.Connected);
}

} // namespace
