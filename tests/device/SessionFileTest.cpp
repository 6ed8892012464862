// Recording transfers through the connection, reading the file back, and the replaying detector.
#include "SessionFile.h"
#include "CmdHeader.h"
#include "DeviceCommands.h"
#include "Error.h"
#include "SessionRecorder.h"
#include "SessionReplay.h"
#include "SimDevice.h"
#include "SimUsb.h"
#include "UsbConnection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The first line every hand-made session in this file starts with: the format name and version 1
// that the parser accepts, with no recorded identity. The cases add transfer lines after it, each
// ending in a newline.
const std::string Header =
    R"({"format":"kesta-usb-session","version":1,"program":"t","date":"2026-01-02T03:04:05Z","identity":null})";

// Builds one transfer line as JSON text. The endpoint follows only the direction's first letter: 2
// for "out" and 129 for anything else. So an unknown direction such as "up" still gets an
// endpoint, and the parser's complaint falls on "dir" alone.
std::string Transfer(int n, const char* dir, int len, int result, const std::string& data) {
    return "{\"n\":" + std::to_string(n) + ",\"t\":0,\"dir\":\"" + dir +
           "\",\"ep\":" + (dir[0] == 'o' ? "2" : "129") + ",\"len\":" + std::to_string(len) +
           ",\"result\":" + std::to_string(result) + ",\"data\":\"" + data + "\"}";
}

// Gives the base64 text of a 12-byte command header, the form in which an outgoing transfer's
// "data" field holds it.
std::string Command(uint16_t cmd, uint16_t mem, uint32_t addr, int32_t len) {
    auto bytes = TCmdHeader(cmd, mem, addr, len).Bytes();
    return Base64Encode(bytes.data(), bytes.size());
}

TEST(SessionFile, RefusesWhatItCannotUseAndNamesTheLine) {
    std::string state = Transfer(1, "out", 12, 12, Command(CmdGetState, 0, 0, 4));
    std::string answer = Transfer(2, "in", 64, 4, "AQAAAA==");
    struct TCase {
        const char* Name;
        std::string Text;
        const char* Error; // empty: read
        // Transfers and Cut matter only when parsing succeeds; the failing cases leave them at
        // their defaults.
        size_t Transfers = 0;
        bool Cut = false;
    } cases[] = {
        {"whole", Header + "\n" + state + "\n" + answer + "\n", "", 2},
        {"padded header, clock line", Header + "     \n" + state + "\n{\"clock\":5}\n" + answer + "\n", "",
         2},
        // The program stopped in the middle of a line: what came before it is whole.
        {"last line cut", Header + "\n" + state + "\n" + answer.substr(0, 30), "", 1, true},
        {"empty", "", "the file is empty"},
        {"another file", "{\"format\":\"other\"}\n", "line 1: not a recorded session"},
        {"newer format",
         R"({"format":"kesta-usb-session","version":2})"
         "\n",
         "line 1: recorded in format version 2; this program reads up to version 1"},
        {"damaged line among good ones", Header + "\n" + state + "\n{\"n\":2,\n" + answer + "\n",
         "line 3: field name expected at column 8"},
        {"transfer left out", Header + "\n" + answer + "\n", "line 2: transfer 2 out of order (expected 1)"},
        {"length that lies", Header + "\n" + Transfer(1, "out", 16, 16, Command(CmdGetState, 0, 0, 4)) + "\n",
         "line 2: transfer 1 holds 12 bytes, not 16"},
        {"answer longer than its result",
         Header + "\n" + state + "\n" + Transfer(2, "in", 64, 2, "AQAAAA==") + "\n",
         "line 3: transfer 2 holds 4 bytes, not 2"},
        {"bad base64", Header + "\n" + Transfer(1, "out", 12, 12, "EAAA*AAAAAAAEAAAA") + "\n",
         "line 2: \"data\" missing or damaged"},
        {"unknown direction", Header + "\n" + Transfer(1, "up", 12, 12, Command(CmdGetState, 0, 0, 4)) + "\n",
         "line 2: \"dir\" is \"out\" or \"in\""},
    };
    // Each case parses into a fresh recording, so nothing from an earlier case can make a later
    // one pass.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSessionRecording rec;
        std::string error;
        bool ok = ParseSession(c.Text, rec, error);
        EXPECT_EQ(error, c.Error);
        // ParseSession must return true exactly when no error is expected. A parser that fills an
        // error and still returns true fails here too.
        EXPECT_EQ(ok, std::string(c.Error).empty());
        if (ok) {
            EXPECT_EQ(rec.Transfers.size(), c.Transfers);
            EXPECT_EQ(rec.CutAtEnd, c.Cut);
        }
    }
}

// Lengths 0 to 6 give every remainder modulo 3 twice, so unpadded, one-'=' and two-'=' forms are
// all round-tripped. The bytes start at 0xF0 and step by 7, so high bits are exercised.
TEST(SessionFile, Base64KeepsEveryLength) {
    for (size_t n = 0; n < 7; ++n) {
        TByteVec bytes;
        for (size_t i = 0; i < n; ++i)
            bytes.push_back(uint8_t(0xF0 + i * 7));
        TByteVec back;
        ASSERT_TRUE(Base64Decode(Base64Encode(bytes.data(), bytes.size()), back));
        EXPECT_EQ(back, bytes);
    }
    TByteVec out;
    // Each text is malformed in its own way: a lone character, too much padding, a character after
    // '=', data after a padded group, and a newline inside.
    for (const char* bad : {"A", "A===", "AB=C", "AB==AB==", "AB\n="})
        EXPECT_FALSE(Base64Decode(bad, out)) << bad;
}

class SessionReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps parallel runs of the tests from sharing one file.
        Path =
            (fs::temp_directory_path() / ("kesta-session-" + std::to_string(getpid()) + ".session")).string();
        Device.Memory[1][0x100] = 0x5A;
        Usb.SetApi(BindSimUsb(&Device));
        Usb.CheckConnection();
    }
    // Unbinding first keeps later tests from reaching this fixture's Device, which is destroyed
    // with the fixture. The session file is removed even when a test failed.
    void TearDown() override {
        BindSimUsb(nullptr);
        fs::remove(Path);
    }

    // Records a state query, a memory write and a read back of it on the simulated detector.
    TSessionRecording RecordSession() {
        TSessionRecorder recorder;
        std::string error;
        // The third argument asks for masking of the serial. The masking test passes true; here
        // the transfers are kept as they are.
        EXPECT_TRUE(recorder.Start(Path, "test 1.0", false, error)) << error;
        Usb.Recorder = &recorder;
        Usb.SendCommand(TCmdHeader(CmdGetState, 0, 0, 4));
        const uint8_t data[] = {1, 2, 3, 4, 5, 6};
        // Six bytes to address 0x200 of memory 1 make three transfers: header, data and
        // acknowledgement.
        Usb.WriteBlock(data, sizeof data, 0x200, 1);
        TByteVec back(6);
        Usb.ReadData(back, 0x200, 1);
        // Reading the clock while the recorder is attached logs one clock reading. Stamp is the
        // value a replay must give back.
        Stamp = TPackedDateTime::Now();
        // Everything so far is in the file while the recording still runs: a crash now loses
        // nothing.
        TSessionRecording sofar;
        // The file is read back while the recording still runs: all seven transfers (two for the
        // state query, three for the write, two for the read) and the clock reading must already
        // be in it.
        EXPECT_TRUE(ReadSessionFile(Path, sofar, error)) << error;
        EXPECT_EQ(sofar.Transfers.size(), 7u);
        EXPECT_EQ(sofar.ClockReadings.size(), 1u);
        // The recorder is detached before Stop, so the connection no longer points to a recorder
        // that has stopped.
        Usb.Recorder = nullptr;
        recorder.Stop();
        EXPECT_EQ(recorder.Failure(), "");
        TSessionRecording rec;
        EXPECT_TRUE(ReadSessionFile(Path, rec, error)) << error;
        return rec;
    }

    std::string Path;
    TSimDevice Device;
    TUSBConnection Usb;
    TPackedDateTime Stamp;
};

TEST_F(SessionReplayTest, AReplayAnswersWhatTheDetectorAnswered) {
    TSessionRecording rec = RecordSession();
    // State: header and answer; the write: header, data, acknowledgement; the read: header, answer.
    ASSERT_EQ(rec.Transfers.size(), 7u);
    // Index 3 is the write's data transfer: 0 and 1 are the state query, 2 the write header, 4 its
    // acknowledgement, 5 the read header and 6 the answer.
    EXPECT_EQ(rec.Transfers[3].Data, (TByteVec{1, 2, 3, 4, 5, 6}));
    // Length is what was asked for (a whole 64-byte packet), while Data holds only the six bytes
    // that came back.
    EXPECT_EQ(rec.Transfers[6].Length, 64);
    EXPECT_EQ(rec.Transfers[6].Data, (TByteVec{1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(rec.ClockReadings.size(), 1u);

    TSessionReplay replay(rec);
    // The played connection's call table is the replay's, so every answer below comes from the
    // recording and none from the simulated detector.
    TUSBConnection played(replay.Api());
    played.CheckConnection();
    played.SendCommand(TCmdHeader(CmdGetState, 0, 0, 4));
    EXPECT_EQ(played.Reply, (TByteVec{1, 0, 0, 0}));
    const uint8_t data[] = {1, 2, 3, 4, 5, 6};
    played.WriteBlock(data, sizeof data, 0x200, 1);
    TByteVec back(6);
    played.ReadData(back, 0x200, 1);
    EXPECT_EQ(back, (TByteVec{1, 2, 3, 4, 5, 6}));
    // The clock gives the recorded reading, then stays on the last one.
    EXPECT_EQ(TPackedDateTime::Now(), Stamp);
    EXPECT_EQ(TPackedDateTime::Now(), Stamp);
    EXPECT_FALSE(replay.Mismatch());
    // Played equal to Total shows the program asked for exactly what was recorded, no more and no
    // less.
    EXPECT_EQ(replay.Played(), replay.Total());
}

TEST_F(SessionReplayTest, TheFirstDifferentRequestStopsTheReplay) {
    TSessionRecording rec = RecordSession();
    const uint8_t written[] = {1, 2, 3, 4, 5, 6};
    const uint8_t changed[] = {1, 2, 3, 9, 5, 6};
    // Message holds the mismatch's arguments: the 1-based transfer number, what the recording
    // holds there, and what the program sent or asked for instead.
    struct TCase {
        const char* Name;
        std::function<void(TUSBConnection&)> Run;
        std::vector<std::string> Message;
    } cases[] = {
        {"another command",
         [](TUSBConnection& u) { u.SendCommand(TCmdHeader(CmdGetDeviceInfo, 0, 0, 82)); },
         {"1", "command 16 (memory 0, address 0x00000000, length 4)",
          "command 12 (memory 0, address 0x00000000, length 82)"}},
        {"another address",
         [&](TUSBConnection& u) {
             // The state query matches; transfer 3, the write's header, differs only in its
             // address.
             u.SendCommand(TCmdHeader(CmdGetState, 0, 0, 4));
             u.WriteBlock(written, 6, 0x300, 1);
         },
         {"3", "command 0 (memory 1, address 0x00000200, length 6)",
          "command 0 (memory 1, address 0x00000300, length 6)"}},
        {"other bytes written",
         [&](TUSBConnection& u) {
             // Transfers 1 to 3 match; the data differs first at byte 3, and both values are
             // reported.
             u.SendCommand(TCmdHeader(CmdGetState, 0, 0, 4));
             u.WriteBlock(changed, 6, 0x200, 1);
         },
         {"4", "a write of 6 bytes with byte 3 = 0x04", "a write of 6 bytes with byte 3 = 0x09"}},
        {"a read of another length",
         [](TUSBConnection& u) {
             // The raw header matches transfer 1. Asking for 100 bytes offers 128, a whole number
             // of 64-byte packets, where 64 were recorded.
             u.BulkWrite(TCmdHeader(CmdGetState, 0, 0, 4).Bytes().data(), TCmdHeader::Size);
             TByteVec b;
             u.ReadReply(b, 100);
         },
         {"2", "a read of 64 bytes", "a read of 128 bytes"}},
        {"a read where a command was sent",
         [](TUSBConnection& u) {
             TByteVec b;
             u.ReadReply(b, 4);
         },
         {"1", "command 16 (memory 0, address 0x00000000, length 4)", "a read of 64 bytes"}},
        {"more than was recorded",
         [&](TUSBConnection& u) {
             // The whole recording is played correctly, then an eighth transfer asks past its end.
             u.SendCommand(TCmdHeader(CmdGetState, 0, 0, 4));
             u.WriteBlock(written, 6, 0x200, 1);
             TByteVec back(6);
             u.ReadData(back, 0x200, 1);
             u.SendCommand(TCmdHeader(CmdGetState, 0, 0, 4));
         },
         {"8", "the end of the recording", "command 16 (memory 0, address 0x00000000, length 4)"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSessionReplay replay(rec);
        TUSBConnection played(replay.Api());
        played.CheckConnection();
        try {
            // A refused transfer usually surfaces as TDeviceError; the test looks only at the
            // replay's own record of the mismatch.
            c.Run(played);
        } catch (const TDeviceError&) {
            // What the program sees of it; the replay says why.
        }
        // After the first mismatch the replay stays stopped; the raw write that follows gets
        // -EPROTO even though it equals the recorded transfer 1.
        ASSERT_TRUE(replay.Mismatch());
        EXPECT_EQ(replay.Mismatch()->Id, "IDS_ReplayMismatch");
        EXPECT_EQ(replay.Mismatch()->Args, c.Message);
        // Stopped: nothing is answered any more, not even what the recording holds next.
        EXPECT_EQ(played.BulkWrite(TCmdHeader(CmdGetState, 0, 0, 4).Bytes().data(), TCmdHeader::Size),
                  -EPROTO);
    }
}

TEST_F(SessionReplayTest, MaskingZerosTheSerialWhereverTheIdentityCrossesTheLink) {
    TDeviceInfo info = QueryDeviceInfo(Usb);
    // The serial is set before recording starts. Little-endian, 0x01020304 becomes the bytes 04 03
    // 02 01 that the search below looks for.
    info.SerialNo = 0x01020304;
    WriteDeviceInfo(Usb, info);
    TSessionRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.Start(Path, "test", true, error)) << error;
    Usb.Recorder = &recorder;
    // The program still sees the real serial; masking changes only what goes into the file.
    EXPECT_EQ(QueryDeviceInfo(Usb).SerialNo, 0x01020304u);
    TByteVec record(TDeviceInfo::Size);
    // A raw read of the identity record from memory 0 at address 0, not made through
    // QueryDeviceInfo. Its answer must carry no serial either.
    Usb.ReadBlock(record.data(), TDeviceInfo::Size, 0, 0);
    WriteDeviceInfo(Usb, info);
    Usb.Recorder = nullptr;
    recorder.Stop();
    std::ifstream in(Path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TSessionRecording rec;
    ASSERT_TRUE(ParseSession(text, rec, error)) << error;
    // The identity is filled in from the query during recording, unlike the hand-made Header,
    // whose identity is null.
    ASSERT_TRUE(rec.Identity);
    EXPECT_EQ(TDeviceInfo::FromBytes(*rec.Identity).SerialNo, 0u);
    EXPECT_NE(text.find("\"serial\":0,"), std::string::npos);
    // The serial's bytes 04 03 02 01 appear in no transfer: not in the identity answer, the
    // record read from memory 0, nor the one written back.
    const TByteVec serial{4, 3, 2, 1};
    for (const TSessionTransfer& t : rec.Transfers)
        EXPECT_EQ(std::search(t.Data.begin(), t.Data.end(), serial.begin(), serial.end()), t.Data.end())
            << "transfer " << t.Number;
    // Seven transfers: the identity query (command and answer), the raw read (header and answer),
    // and the write back (header, data, acknowledgement).
    EXPECT_EQ(rec.Transfers.size(), 7u);
}

TEST_F(SessionReplayTest, AFileThatCannotBeWrittenIsSaidBeforeAnyTransfer) {
    TSessionRecorder recorder;
    std::string error;
    // /dev/full opens but refuses every write, so this failure shows only when the recorder first
    // writes. The missing folder below fails at the open. Either way Start reports it, with the
    // path, before any transfer is recorded.
    EXPECT_FALSE(recorder.Start("/dev/full", "test", false, error));
    EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
    EXPECT_FALSE(recorder.Recording());
    EXPECT_FALSE(recorder.Start("/no-such-folder/s.session", "test", false, error));
    EXPECT_NE(error.find("cannot write /no-such-folder/s.session"), std::string::npos) << error;
}

} // namespace
