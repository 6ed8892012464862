/*
 * Exercises the USB connection against the scripted call table. It covers how memory writes and
 * reads are cut into pieces or whole-frame slices, how replies are offered in whole 64-byte
 * packets, how presence changes open the device, and how failed or short transfers become
 * TDeviceError. After a failed data write, the detector is still sent the bytes it waits for when
 * it remains present. The fixture resets the shared fake, connects, then clears the transfer log,
 * so each test sees only its own transfers. Most checks read that log by position: a command
 * header on endpoint 0x02, data, then an answer or acknowledgement on 0x81. Library loading and
 * LoadFile are checked at the end.
 */
#include "UsbConnection.h"
#include "CmdHeader.h"
#include "Error.h"
#include "FakeUsb.h"
#include "Format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

class UsbConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        Fake().Reset();
        Usb.CheckConnection();
        Fake().Transfers.clear();
    }
    // One shared fake serves every connection in a test, the local ones included, so all of them
    // log into the same Transfers.
    static TFakeUsb& Fake() { return TFakeUsb::Get(); }
    TUSBConnection Usb{TFakeUsb::Get().Api()};
};

// Len is the total bytes written, Pieces the expected data size of each CmdWriteMem piece, and
// Progress every value the callback should receive.
struct ChunkCase {
    int Len;
    std::vector<int> Pieces;
    std::vector<int> Progress;
};

// Count copies of value, then the tail: Repeat(25, 20, {12}) is twenty 25s and a 12, which sums to
// 512.
std::vector<int> Repeat(int value, int count, std::vector<int> tail = {}) {
    std::vector<int> v(size_t(count), value);
    v.insert(v.end(), tail.begin(), tail.end());
    return v;
}

// A leading 0 for the start, then count values spread evenly from 0 to 100 with integer division.
// Steps(21) gives 0, 0, 5, 10 … 100. Count must be at least 2.
std::vector<int> Steps(int count) {
    std::vector<int> v{0};
    for (int i = 0; i < count; ++i)
        v.push_back(i * 100 / (count - 1));
    return v;
}

// Below 512 bytes the data goes in one piece, with no progress and no pump. From 512 up it goes in
// twenty pieces of Len / 20 plus a 21st for any remainder: 512 gives twenty 25s and 12, 600 gives
// twenty 30s, and 601 adds a 1.
TEST_F(UsbConnectionTest, WriteDataCutsIntoTwentyOrTwentyOnePiecesWithProgress) {
    const std::vector<ChunkCase> cases = {
        {511, {511}, {}},
        {512, Repeat(25, 20, {12}), Steps(21)},
        {600, Repeat(30, 20), Steps(20)},
        {601, Repeat(30, 20, {1}), Steps(21)},
        {1000, Repeat(50, 20), Steps(20)},
    };
    for (const ChunkCase& c : cases) {
        SCOPED_TRACE(c.Len);
        Fake().Transfers.clear();
        std::vector<uint8_t> data(size_t(c.Len));
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t(i);
        std::vector<int> progress;
        int pumps = 0;
        Usb.MessagePump = [&] { ++pumps; };
        Usb.WriteData(data.data(), c.Len, 0x1000, 1, [&](int p) { progress.push_back(p); });
        EXPECT_EQ(Fake().WriteDataSizes(), c.Pieces);
        EXPECT_EQ(progress, c.Progress);
        // The pump runs once per piece, and only on the chunked path.
        EXPECT_EQ(pumps, c.Len < 512 ? 0 : int(c.Pieces.size()));
        // Each piece is header, data, 64-byte acknowledgement; addresses advance and the bytes arrive in
        // order.
        ASSERT_EQ(Fake().Transfers.size(), c.Pieces.size() * 3);
        // Each header's address is the previous one plus the previous piece's length. Joined in
        // order, the data pieces must equal the input exactly.
        uint32_t addr = 0x1000;
        std::vector<uint8_t> sent;
        for (size_t i = 0; i < c.Pieces.size(); ++i) {
            const TFakeTransfer& h = Fake().Transfers[3 * i];
            TCmdHeader header = TCmdHeader::FromBytes(h.Data.data());
            EXPECT_EQ(header.Cmd, CmdWriteMem);
            EXPECT_EQ(header.MemID, 1);
            EXPECT_EQ(header.Addr, addr);
            EXPECT_EQ(header.Len, c.Pieces[i]);
            addr += uint32_t(c.Pieces[i]);
            const auto& d = Fake().Transfers[3 * i + 1].Data;
            sent.insert(sent.end(), d.begin(), d.end());
            // Every piece ends with its own 64-byte read of the acknowledgement on 0x81.
            EXPECT_EQ(Fake().Transfers[3 * i + 2].Endpoint, 0x81);
            EXPECT_EQ(Fake().Transfers[3 * i + 2].Size, 64);
        }
        EXPECT_EQ(sent, data);
    }
}

// A reply is asked for in whole 64-byte packets: 82 bytes offers 128, and the fake fills all of
// it, yet the buffer keeps only the 82 requested. A request of 0 still makes a transfer of size 0
// and leaves the buffer empty.
TEST_F(UsbConnectionTest, RepliesAreOfferedInWholePackets) {
    TByteVec buffer;
    EXPECT_EQ(Usb.ReadReply(buffer, 82), 128);
    EXPECT_EQ(Fake().Transfers.back().Size, 128);
    EXPECT_EQ(Fake().Transfers.back().Endpoint, 0x81);
    EXPECT_EQ(buffer.size(), 82u);
    EXPECT_EQ(Usb.ReadReply(buffer, 64), 64);
    EXPECT_EQ(Fake().Transfers.back().Size, 64);
    EXPECT_EQ(Usb.ReadReply(buffer, 0), 0);
    EXPECT_EQ(Fake().Transfers.back().Size, 0);
    EXPECT_TRUE(buffer.empty());
}

// CheckConnection returns true only when presence changes. The device is opened once per arrival:
// Opens stays 1 while the device stays, and becomes 2 only after it leaves and comes back.
TEST_F(UsbConnectionTest, PresenceTransitionsOpenOnceAndReportEachChange) {
    TUSBConnection usb(Fake().Api());
    Fake().Opens = 0;
    EXPECT_TRUE(usb.CheckConnection());
    EXPECT_TRUE(usb.Connected);
    EXPECT_EQ(Fake().Opens, 1);
    EXPECT_FALSE(usb.CheckConnection());
    EXPECT_EQ(Fake().Opens, 1);
    Fake().Present = false;
    EXPECT_TRUE(usb.CheckConnection());
    EXPECT_FALSE(usb.Connected);
    EXPECT_FALSE(usb.CheckConnection());
    Fake().Present = true;
    EXPECT_TRUE(usb.CheckConnection());
    EXPECT_EQ(Fake().Opens, 2);
}

// A device that is there but cannot be opened still counts as connected. With no handle, BulkWrite
// returns -ENODEV without calling into the table, so nothing is logged.
TEST_F(UsbConnectionTest, DeviceThatCannotBeOpenedCountsAsPresentButEveryTransferFails) {
    TUSBConnection usb(Fake().Api());
    Fake().OpenFails = true;
    EXPECT_TRUE(usb.CheckConnection());
    EXPECT_TRUE(usb.Connected);
    Fake().Transfers.clear();
    EXPECT_EQ(usb.BulkWrite(reinterpret_cast<const uint8_t*>("x"), 1), -ENODEV);
    EXPECT_THROW(usb.SendCommand(TCmdHeader(CmdGetState, 0, 0, 4)), TDeviceError);
    EXPECT_TRUE(Fake().Transfers.empty()) << "libusb must never see a null handle";
}

// While absent, SendCommand quietly does nothing and leaves the last Reply in place, whereas the
// block and data reads throw.
TEST_F(UsbConnectionTest, SendCommandWhileAbsentSendsNothingAndKeepsTheReply) {
    Usb.SendCommand(TCmdHeader(CmdGetState, 0, 0, 4));
    TByteVec before = Usb.Reply;
    Fake().Present = false;
    Usb.CheckConnection();
    Fake().Transfers.clear();
    Usb.SendCommand(TCmdHeader(CmdGetDeviceInfo, 0, 0, 82));
    EXPECT_TRUE(Fake().Transfers.empty());
    EXPECT_EQ(Usb.Reply, before);
    uint8_t out[8] = {};
    EXPECT_THROW(Usb.ReadBlock(out, 8, 0, 1), TDeviceError);
    TByteVec target(100);
    EXPECT_THROW(Usb.ReadData(target, 0, 1), TDeviceError);
}

// The failing number counts from the start of this case's log, 1-based: six pieces make 18
// transfers, piece 7's header is 19 and its data is 20. 1001 bytes make twenty pieces of 50 and
// one of 1.
TEST_F(UsbConnectionTest, FailedPieceStopsAChunkedWriteAndIsReported) {
    // 1000 bytes + 1 byte: 21 pieces of three transfers each; piece 7's data write fails. While the
    // detector is there, the data it still waits for goes out once more (and its acknowledgement
    // is read) so that it does not take the next command for data.
    const int failing = 6 * 3 + 2;
    struct Case {
        const char* Name;
        int Result;
        std::vector<int> Repeat; // sizes of the transfers after the failed one
    };
    const Case cases[] = {
        {"timeout", -ETIMEDOUT, {50, 64}},
        {"short", 20, {30, 64}},
        {"gone", -ENODEV, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Fake().Transfers.clear();
        // The lambda reads c by reference, so each case scripts its own result, and every other
        // transfer gets its full size.
        Fake().Result = [&](int n, const TFakeTransfer& t) { return n == failing ? c.Result : t.Size; };
        std::vector<uint8_t> data(1001);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t(i);
        std::vector<int> progress;
        try {
            Usb.WriteData(data.data(), 1001, 0x200, 1, [&](int p) { progress.push_back(p); });
            ADD_FAILURE() << "a failed piece must not end in success";
        } catch (const TDeviceError& e) {
            std::string detail = e.Message.Detail;
            EXPECT_NE(detail.find("memory 1"), std::string::npos) << detail;
            // Piece 7 starts at 0x200 + 6 × 50 = 0x32C; the message names both that address and
            // the memory.
            EXPECT_NE(detail.find("0x0000032C"), std::string::npos) << detail; // 0x200 + 6 * 50
        }
        ASSERT_EQ(Fake().Transfers.size(), size_t(failing) + c.Repeat.size());
        for (size_t i = 0; i < c.Repeat.size(); ++i)
            EXPECT_EQ(Fake().Transfers[failing + i].Size, c.Repeat[i]);
        if (!c.Repeat.empty()) {
            const TFakeTransfer& again = Fake().Transfers[failing];
            EXPECT_EQ(again.Endpoint, 0x02);
            // The data bytes are their own offsets. After a timeout nothing of piece 7 arrived, so
            // the resend starts at offset 300; after 20 bytes went out short, the 30 still missing
            // start at 320.
            EXPECT_EQ(again.Data.front(), uint8_t(300 + 50 - c.Repeat[0])) << "the bytes still missing";
        }
        EXPECT_EQ(progress.size(), 7u); // the start and six finished pieces
    }
}

// An answer on 0x81 that is short (40 of the 82 asked), timed out or gone is an error, never data.
TEST_F(UsbConnectionTest, ShortOrFailedAnswersAreErrorsNotData) {
    struct Case {
        const char* Name;
        int ResultOfRead;
    };
    for (Case c : {Case{"short", 40}, Case{"timeout", -ETIMEDOUT}, Case{"gone", -ENODEV}}) {
        SCOPED_TRACE(c.Name);
        Fake().Result = [&](int, const TFakeTransfer& t) {
            return t.Endpoint == 0x81 ? c.ResultOfRead : t.Size;
        };
        EXPECT_THROW(Usb.SendCommand(TCmdHeader(CmdGetDeviceInfo, 0, 0, 82)), TDeviceError);
        uint8_t out[82];
        EXPECT_THROW(Usb.ReadBlock(out, 82, 0, 0), TDeviceError);
        TByteVec target(1000);
        Fake().Transfers.clear();
        EXPECT_THROW(Usb.ReadData(target, 0, 1), TDeviceError);
        // A ReadData of 1000 bytes stops after its first piece, a header and one failed answer,
        // instead of going on to the next address.
        EXPECT_EQ(Fake().Transfers.size(), 2u) << "the first failed piece ends the read";
    }
}

// Under 20 bytes a read goes in one piece. From 20 up it goes in twenty pieces of Total / 20 plus
// a remainder piece: 41 is twenty 2s and a 1. Zero bytes sends nothing and reports no progress.
TEST_F(UsbConnectionTest, ReadDataPieces) {
    struct Case {
        int Total;
        std::vector<int> Pieces;
    };
    const std::vector<Case> cases = {
        {0, {}}, {1, {1}}, {19, {19}}, {20, Repeat(1, 20)}, {41, Repeat(2, 20, {1})}, {1000, Repeat(50, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Total);
        Fake().Transfers.clear();
        TByteVec target(size_t(c.Total), 0);
        std::vector<int> progress;
        Usb.ReadData(target, 0x40, 1, [&](int p) { progress.push_back(p); });
        std::vector<int> pieces;
        uint32_t addr = 0x40;
        for (const TFakeTransfer& t : Fake().Transfers) {
            // Only headers go to endpoint 0x02, so this keeps each piece's command and skips the
            // answers.
            if (t.Endpoint != 0x02)
                continue;
            TCmdHeader h = TCmdHeader::FromBytes(t.Data.data());
            EXPECT_EQ(h.Cmd, CmdReadMem);
            EXPECT_EQ(h.Addr, addr);
            addr += uint32_t(h.Len);
            pieces.push_back(h.Len);
        }
        EXPECT_EQ(pieces, c.Pieces);
        if (c.Total == 0)
            EXPECT_TRUE(progress.empty());
        else
            EXPECT_EQ(progress.back(), 100);
        // Every byte read must be the fake's Fill, which shows each answer was copied to its own
        // place in the target.
        EXPECT_EQ(target, TByteVec(size_t(c.Total), Fake().Fill));
    }
}

TEST_F(UsbConnectionTest, ReplyDwordReadsLittleEndianWordsAndNothingPastTheReply) {
    // Nine bytes: words 0 and 1 are whole, but word 2 has only its first byte.
    Usb.Reply = {0xFC, 0x04, 0x58, 0x52, 0x01, 0x00, 0x00, 0x80, 0x07};
    // Read little-endian, word 1's bytes 01 00 00 80 give 0x80000001. The casts compare the words
    // as unsigned values.
    EXPECT_EQ(uint32_t(Usb.ReplyDword(0)), StateNotReady);
    EXPECT_EQ(uint32_t(Usb.ReplyDword(1)), 0x80000001u);
    // A word that does not fit inside Reply reads as 0, not as bytes past its end.
    EXPECT_EQ(Usb.ReplyDword(2), 0);
}

// This needs the real libusb on the machine. Whether or not a detector is plugged in, Connected
// must agree with the presence scan.
TEST(UsbLibrary, RealLibusbLoadsAndScansWithoutCrashing) {
    std::string error;
    const TUsbApi* api = LoadLibUsb(error);
    ASSERT_NE(api, nullptr) << error;
    TUSBConnection usb(api);
    bool present = usb.IsDevicePresent();
    usb.CheckConnection();
    EXPECT_EQ(usb.Connected, present);
    usb.Close();
}

TEST(UsbLibrary, MissingLibraryIsAClearError) {
    TUsbApi api;
    std::string error;
    // A library that cannot be loaded is reported by its file name, and the table's BulkWrite
    // stays null.
    EXPECT_FALSE(LoadUsbLibrary("libusb-missing-for-test.so.9", api, error));
    EXPECT_NE(error.find("libusb-missing-for-test.so.9"), std::string::npos) << error;
    EXPECT_EQ(api.BulkWrite, nullptr);
}

TEST(LoadFile, ReadsTheWholeFile) {
    auto path = std::filesystem::temp_directory_path() / ("kesta-loadfile-test-" + std::to_string(getpid()));
    {
        std::ofstream out(path, std::ios::binary);
        // The string is built with an explicit length so the zero byte is written too.
        out << std::string("\x01\x02\x00\xFF", 4);
    }
    // The earlier contents are replaced, not appended to, and the zero byte does not cut the read
    // short. A missing file returns -1.
    TByteVec bytes{9, 9, 9, 9, 9, 9};
    EXPECT_EQ(LoadFile(path.string(), bytes), 4);
    EXPECT_EQ(bytes, (TByteVec{1, 2, 0, 0xFF}));
    std::filesystem::remove(path);
    EXPECT_EQ(LoadFile(path.string(), bytes), -1);
}

} // namespace

namespace {

// The data and answer transfers of one exchange: every transfer after the 12-byte header but the
// write's acknowledgement.
struct TExchange {
    // Header is the exchange's single 12-byte command, Slices the size of each later transfer, and
    // Data their bytes joined in order.
    TCmdHeader Header;
    std::vector<int> Slices;
    std::vector<uint8_t> Data;
};

// Returns an empty exchange when the log does not start with a 12-byte transfer. For a write, the
// final transfer (the acknowledgement) is left out: a write of three slices logs five transfers
// and yields three slices.
TExchange ExchangeOf(const std::vector<TFakeTransfer>& transfers, bool write) {
    TExchange e;
    if (transfers.empty() || transfers[0].Size != TCmdHeader::Size)
        return e;
    e.Header = TCmdHeader::FromBytes(transfers[0].Data.data());
    size_t end = transfers.size() - (write ? 1 : 0);
    for (size_t i = 1; i < end; ++i) {
        e.Slices.push_back(transfers[i].Size);
        e.Data.insert(e.Data.end(), transfers[i].Data.begin(), transfers[i].Data.end());
    }
    return e;
}

} // namespace

// A whole exchange sends one header for the full length, moves the bytes in slices of whole frames
// with at most one shorter tail, and reads one acknowledgement at the end. 922628 bytes go as
// twenty slices of 37 frames and the rest.
TEST_F(UsbConnectionTest, WholeExchangesMoveTheirBytesInWholeFramesUnderOneHeader) {
    const int frame = TUSBConnection::FrameBytes;
    struct Case {
        int Len;
        std::vector<int> Slices; // of the data written; a read asks for them in whole packets
    };
    const Case cases[] = {
        {100, {100}},
        {frame, {frame}},
        {20 * frame, Repeat(frame, 20)},
        {20 * frame + 1, Repeat(frame, 20, {1})},
        // A program record with the end mark behind it: 37 frames a slice.
        {922628, Repeat(37 * frame, 20, {922628 - 20 * 37 * frame})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Len);
        std::vector<uint8_t> data(size_t(c.Len));
        // The added i / 251 breaks the pattern's repeat every 256 bytes, so a slice sent twice or
        // out of place shows in the comparison.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t(i * 7 + i / 251);
        std::vector<int> progress;
        int pumps = 0;
        Usb.MessagePump = [&] { ++pumps; };
        Fake().Transfers.clear();
        Usb.WriteWhole(data.data(), c.Len, 0x3000, 1, [&](int p) { progress.push_back(p); });
        TExchange w = ExchangeOf(Fake().Transfers, true);
        EXPECT_EQ(w.Header.Cmd, CmdWriteMem);
        EXPECT_EQ(w.Header.MemID, 1);
        EXPECT_EQ(w.Header.Addr, 0x3000u);
        EXPECT_EQ(w.Header.Len, c.Len);
        EXPECT_EQ(w.Slices, c.Slices);
        EXPECT_TRUE(w.Data == data) << "the bytes arrive whole and in order";
        const TFakeTransfer& ack = Fake().Transfers.back();
        EXPECT_EQ(ack.Endpoint, 0x81);
        EXPECT_EQ(ack.Size, 64) << "one acknowledgement for the whole block";
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.front(), 0);
        EXPECT_EQ(progress.back(), 100);
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        // Progress is reported once at the start and once after each slice, ending at 100.
        EXPECT_EQ(progress.size(), c.Slices.size() + 1);
        EXPECT_EQ(pumps, int(c.Slices.size())) << "between the slices and after the exchange";

        Fake().Transfers.clear();
        std::vector<uint8_t> back(size_t(c.Len), 0);
        progress.clear();
        Usb.ReadWhole(back.data(), c.Len, 0x3000, 1, [&](int p) { progress.push_back(p); });
        TExchange r = ExchangeOf(Fake().Transfers, false);
        EXPECT_EQ(r.Header.Cmd, CmdReadMem);
        EXPECT_EQ(r.Header.Len, c.Len);
        std::vector<int> offered;
        for (int s : c.Slices)
            offered.push_back((s + 63) / 64 * 64);
        EXPECT_EQ(r.Slices, offered);
        EXPECT_EQ(back, std::vector<uint8_t>(size_t(c.Len), Fake().Fill));
        EXPECT_EQ(progress.back(), 100);
    }
}

TEST_F(UsbConnectionTest, AFailedSliceEndsAWholeExchangeAndTheDetectorIsNotLeftWaiting) {
    const int frame = TUSBConnection::FrameBytes;
    const int len = 20 * frame + 1;
    // Counted 1-based: the header is transfer 1, the first two slices are 2 and 3, and the third
    // slice's data is 4.
    const int failing = 1 + 3; // the header, two slices, then the third slice's data
    const int at = 2 * frame;
    struct Case {
        const char* Name;
        int Result;
        std::vector<int> After; // sizes of the transfers after the failed one
    };
    const Case cases[] = {
        {"timeout", -ETIMEDOUT, {len - at, 64}},
        {"short", 100, {len - at - 100, 64}},
        {"gone", -ENODEV, {}},
    };
    std::vector<uint8_t> data(static_cast<size_t>(len));
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 5 + 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Fake().Transfers.clear();
        // Every transfer but the failing one gets its full size.
        Fake().Result = [&](int n, const TFakeTransfer& t) { return n == failing ? c.Result : t.Size; };
        std::vector<int> progress;
        try {
            Usb.WriteWhole(data.data(), len, 0x200, 1, [&](int p) { progress.push_back(p); });
            ADD_FAILURE() << "a failed slice must not end in success";
        } catch (const TDeviceError& e) {
            // The error names the address where the failed slice starts, 0x200 plus two frames.
            EXPECT_NE(e.Message.Detail.find(FormatHex(uint32_t(0x200 + at))), std::string::npos)
                << e.Message.Detail;
        }
        ASSERT_EQ(Fake().Transfers.size(), size_t(failing) + c.After.size());
        for (size_t i = 0; i < c.After.size(); ++i)
            EXPECT_EQ(Fake().Transfers[size_t(failing) + i].Size, c.After[i]);
        if (!c.After.empty()) {
            // A negative result sent nothing of the slice, so the resend starts at its start; a
            // short result of 100 moves the start 100 bytes on.
            int from = at + std::max(c.Result, 0);
            EXPECT_EQ(Fake().Transfers[size_t(failing)].Data.front(), data[size_t(from)])
                << "the bytes still missing";
        }
        // Only the start and the two slices that finished report progress.
        EXPECT_EQ(progress.size(), 3u) << "the start and two finished slices";
    }
    // A read whose second slice comes back short stops there.
    Fake().Transfers.clear();
    // Transfer 3 is the second slice's answer. Granting it only 64 bytes makes it short, and the
    // read stops with no further transfer.
    Fake().Result = [&](int n, const TFakeTransfer& t) { return n == 3 ? 64 : t.Size; };
    std::vector<uint8_t> back(static_cast<size_t>(len));
    EXPECT_THROW(Usb.ReadWhole(back.data(), len, 0x200, 1), TDeviceError);
    EXPECT_EQ(Fake().Transfers.size(), 3u);
}

// The pump tries to send a command. Between slices, SendCommand must throw instead of sending, so
// no header lands in the middle of a whole exchange.
TEST_F(UsbConnectionTest, NoCommandGoesOutFromThePumpInTheMiddleOfAWholeExchange) {
    const int len = 3 * TUSBConnection::FrameBytes;
    std::vector<uint8_t> data(static_cast<size_t>(len), 0x3C);
    int refused = 0, sent = 0;
    Usb.MessagePump = [&] {
        try {
            Usb.SendCommand(TCmdHeader(CmdGetState, 0, 0, 4));
            ++sent;
        } catch (const TDeviceError&) {
            ++refused;
        }
    };
    for (bool write : {true, false}) {
        SCOPED_TRACE(write ? "write" : "read");
        Fake().Transfers.clear();
        refused = sent = 0;
        if (write)
            Usb.WriteWhole(data.data(), len, 0x800, 1);
        else
            Usb.ReadWhole(data.data(), len, 0x800, 1);
        EXPECT_EQ(refused, 2) << "between the three slices";
        // Only the exchange itself went out before the pump after it, which may send again.
        size_t own = write ? 5 : 4;
        ASSERT_GE(Fake().Transfers.size(), own);
        // None of the transfers after the header is 12 bytes long, so no command header went out
        // inside the exchange.
        for (size_t i = 1; i < own; ++i)
            EXPECT_NE(Fake().Transfers[i].Size, TCmdHeader::Size) << i;
        // The pump runs once more after a write's acknowledgement, and there it may send. A read
        // ends without that pump, so nothing is sent.
        EXPECT_EQ(sent, write ? 1 : 0);
    }
    // With the pump cleared and no exchange under way, SendCommand works again; the refusal lasts
    // only as long as an exchange.
    Usb.MessagePump = {};
    EXPECT_NO_THROW(Usb.SendCommand(TCmdHeader(CmdGetState, 0, 0, 4)));
}
