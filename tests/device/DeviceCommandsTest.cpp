// The device's queries and notifications: each one exchange, answers handed back as bytes, and
// the connection flag honoured where it should be.
#include "DeviceCommands.h"
#include "Error.h"
#include "FakeUsb.h"
#include "UsbConnection.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The fake is a process-wide singleton, so each test resets it, lets the connection find and open
// the fake device, and then clears the transfers that opening logged.
class DeviceCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Fake().Reset();
        Usb.CheckConnection();
        Fake().Transfers.clear();
    }
    static TFakeUsb& Fake() { return TFakeUsb::Get(); }
    TUSBConnection Usb{TFakeUsb::Get().Api()};
};

// Len is the answer size each query requires; Run calls the query and drops its result.
struct TQueryCase {
    const char* Name;
    uint16_t Cmd;
    int Len;
    std::function<void(TUSBConnection&)> Run;
};

// Each entry is run under the same conditions in both table-driven tests below.
const TQueryCase Queries[] = {
    {"state", CmdGetState, 4, [](TUSBConnection& u) { IsServiceReady(u); }},
    {"device info", CmdGetDeviceInfo, 82, [](TUSBConnection& u) { QueryDeviceInfo(u); }},
    {"archive info", CmdGetArchiveInfo, 8, [](TUSBConnection& u) { QueryArchiveInfo(u, 2, 33); }},
    {"program address", CmdGetProgramAddr, 4, [](TUSBConnection& u) { QueryProgramAddr(u, 1); }},
    {"screenshots", CmdCheckScreenShots, 4, [](TUSBConnection& u) { QueryScreenShotsSupported(u); }},
    {"screen info", CmdGetScreenInfo, 12, [](TUSBConnection& u) { QueryScreenInfo(u); }},
    {"start defragmentation", CmdStartDefrag, 4, [](TUSBConnection& u) { SendStartDefrag(u); }},
    {"defragmentation progress", CmdGetDefragProgress, 8, [](TUSBConnection& u) { PollDefragProgress(u); }},
};

} // namespace

// Fill writes 0x11 into every byte read, so each 32-bit field reads 0x11111111. The connection's
// own Reply must keep {1, 2, 3}, which shows the queries read into their own buffers.
TEST_F(DeviceCommandsTest, AnswersComeBackAsBytesAndTheSharedReplyIsLeftAlone) {
    Fake().Fill = 0x11;
    Usb.Reply = {1, 2, 3};
    TArchiveLocation where = QueryArchiveInfo(Usb, 2, 33);
    EXPECT_EQ(where.Address, 0x11111111u);
    EXPECT_EQ(where.Length, 0x11111111u);
    TScreenInfo screen = QueryScreenInfo(Usb);
    EXPECT_EQ(screen.BytesPerPixel, 0x11111111);
    TDefragProgress p = PollDefragProgress(Usb);
    EXPECT_EQ(p.File, 0x11111111u);
    EXPECT_EQ(Usb.Reply, (TByteVec{1, 2, 3}));
    // Each one header out, one answer of the length asked for in whole packets back.
    ASSERT_EQ(Fake().Transfers.size(), 6u);
    // The read goes to the IN endpoint and asks for 64 bytes, a whole packet, even though the
    // archive query needs only 8.
    EXPECT_EQ(Fake().Transfers[1].Endpoint, 0x81);
    EXPECT_EQ(Fake().Transfers[1].Size, 64);
}

TEST_F(DeviceCommandsTest, ShortOrFailedAnswersAreErrorsForEveryQuery) {
    // The answers tried are an error code, nothing and 3 bytes, and each is short for every query.
    // Only one header and one read may go out, so a bad answer is not retried.
    for (int result : {-110, 0, 3}) {
        for (const TQueryCase& q : Queries) {
            SCOPED_TRACE(std::string(q.Name) + " answered " + std::to_string(result));
            Fake().Transfers.clear();
            // A one-packet answer: a short count below the length asked for.
            Fake().Result = [&](int, const TFakeTransfer& t) {
                // Header writes return their full size. min keeps the answer below Len, which the
                // tests rely on to make it short.
                return t.Endpoint == 0x81 ? std::min(result, q.Len - 1) : t.Size;
            };
            EXPECT_THROW(q.Run(Usb), TDeviceError);
            ASSERT_EQ(Fake().Transfers.size(), 2u);
            EXPECT_EQ(Fake().Transfers[0].Data[0], q.Cmd);
        }
    }
}

// With Connected cleared, every query except the defragmentation poll throws before sending
// anything, and the notifications are skipped silently. Once Connected is set again, a
// notification sends its header followed by a read of length 0.
TEST_F(DeviceCommandsTest, WithoutTheDetectorQueriesRefuseAndNotificationsAreSkipped) {
    Usb.Connected = false;
    for (const TQueryCase& q : Queries) {
        SCOPED_TRACE(q.Name);
        Fake().Transfers.clear();
        if (q.Cmd == CmdGetDefragProgress) {
            // The progress poll goes out regardless: the device may be packing on its own.
            EXPECT_NO_THROW(q.Run(Usb));
            EXPECT_EQ(Fake().Transfers.size(), 2u);
        } else {
            EXPECT_THROW(q.Run(Usb), TDeviceError);
            EXPECT_TRUE(Fake().Transfers.empty());
        }
    }
    Fake().Transfers.clear();
    SendBeginExchange(Usb);
    SendProgramsChanged(Usb);
    SendSystemUpdated(Usb);
    SendEndExchange(Usb);
    EXPECT_TRUE(Fake().Transfers.empty());
    Usb.Connected = true;
    SendProgramsChanged(Usb);
    ASSERT_EQ(Fake().Transfers.size(), 2u);
    EXPECT_EQ(Fake().Transfers[0].Data[0], CmdProgramsChanged);
    EXPECT_EQ(Fake().Transfers[1].Size, 0) << "a read of length 0 still goes out";
}
