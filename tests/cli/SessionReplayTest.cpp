// kestactl --record on the simulated detector, then --replay of the file with no detector at all.
#include "CmdHeader.h"
#include "SessionFile.h"
#include "SimStore.h"

#include "RunCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class SessionReplay : public ::testing::Test {
protected:
    void SetUp() override {
        Root = fs::temp_directory_path() / ("kesta-replay-cli-" + std::to_string(getpid()));
        fs::remove_all(Root);
        fs::create_directories(Root);
    }
    void TearDown() override { fs::remove_all(Root); }

    // A folder of its own for each run: backups and the results database go in relative to it,
    // so a recording run and its replay print the same paths.
    fs::path Folder(const std::string& name, const char* preset = nullptr) {
        fs::path dir = Root / name;
        fs::create_directories(dir);
        std::string error;
        if (preset) {
            EXPECT_TRUE(InitSimFolder((dir / "sim").string(), preset, error)) << error;
        }
        return dir;
    }

    static TCommandRun Run(const fs::path& dir, const std::string& args) {
        return RunCommand("cd " + dir.string() + " && " + KESTACTL_PATH +
                          " --lang en --backup-dir bk --bases bases " + args + " </dev/null");
    }

    // Records args on a fresh detector of the preset in folder name; the session file's path.
    fs::path Record(const std::string& name, const std::string& args, TCommandRun* run = nullptr,
                    const char* preset = "demo") {
        fs::path dir = Folder(name, preset);
        TCommandRun r = Run(dir, "--simulator sim --record s.session " + args);
        if (run)
            *run = r;
        return dir / "s.session";
    }

    fs::path Root;
};

std::string Data(const char* name) {
    return std::string(KESTA_TEST_DATA) + "/" + name;
}

TEST_F(SessionReplay, AReplayPrintsWhatTheRecordedRunPrinted) {
    struct TCase {
        const char* Name;
        std::string Args;
        // A verb that writes the results database: what it holds afterwards, listed the same.
        const char* Check;
        const char* Preset = "demo";
    } cases[] = {
        {"attach", "info", nullptr},
        {"list", "list --json", nullptr},
        {"update", "install " + Data("impedance-106.pkg") + " --yes", nullptr},
        {"install", "install " + Data("impedance-100.pkg") + " --yes --json", nullptr, "system"},
        {"sync", "sync --yes", "results --program eddy"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCommandRun recorded;
        fs::path session = Record(std::string("rec-") + c.Name, c.Args, &recorded, c.Preset);
        fs::path play = Folder(std::string("play-") + c.Name);
        TCommandRun replayed = Run(play, "--replay " + session.string() + " " + c.Args);
        EXPECT_EQ(recorded.Exit, 0) << recorded.Output;
        EXPECT_EQ(replayed.Exit, recorded.Exit);
        EXPECT_EQ(replayed.Output, recorded.Output);
        if (c.Check) {
            TCommandRun before = Run(session.parent_path(), c.Check);
            TCommandRun after = Run(play, c.Check);
            EXPECT_NE(before.Output.find("rows"), std::string::npos) << before.Output;
            EXPECT_EQ(after.Output, before.Output);
        }
    }
}

TEST_F(SessionReplay, ARecordingNamesTheDetectorAndMasksItsSerialOnRequest) {
    for (bool mask : {false, true}) {
        SCOPED_TRACE(mask ? "masked" : "plain");
        fs::path dir = Folder(mask ? "masked" : "plain", "demo");
        TCommandRun r = Run(dir, std::string("--simulator sim --record s.session ") +
                                     (mask ? "--record-mask-serial " : "") + "info");
        ASSERT_EQ(r.Exit, 0) << r.Output;
        TSessionRecording rec;
        std::string error;
        ASSERT_TRUE(ReadSessionFile((dir / "s.session").string(), rec, error)) << error;
        EXPECT_EQ(rec.Version, SessionFormat::Version);
        EXPECT_EQ(rec.SerialMasked, mask);
        ASSERT_TRUE(rec.Identity);
        std::array<uint8_t, 4> serial{(*rec.Identity)[0x0A], (*rec.Identity)[0x0B], (*rec.Identity)[0x0C],
                                      (*rec.Identity)[0x0D]};
        EXPECT_EQ(serial == (std::array<uint8_t, 4>{}), mask);
        // The answer as it crossed the link holds the same serial as the header.
        bool answered = false;
        for (size_t i = 1; i < rec.Transfers.size(); ++i) {
            const TSessionTransfer& ask = rec.Transfers[i - 1];
            if (ask.Out && ask.Data.size() == 12 &&
                TCmdHeader::FromBytes(ask.Data.data()).Cmd == CmdGetDeviceInfo) {
                EXPECT_TRUE(std::equal(serial.begin(), serial.end(), rec.Transfers[i].Data.begin() + 0x0A));
                answered = true;
            }
        }
        EXPECT_TRUE(answered);
        // The replay of a masked recording shows the masked serial, and nothing else differs.
        TCommandRun replayed = Run(Folder(mask ? "masked-play" : "plain-play"),
                                   "--replay " + (dir / "s.session").string() + " info");
        EXPECT_EQ(replayed.Exit, 0) << replayed.Output;
        EXPECT_EQ(replayed.Output.find("00042") == std::string::npos, mask) << replayed.Output;
    }
}

// Every answer that carries memory 1's byte at addr, that byte flipped: what a detector with that
// byte damaged would have answered.
std::string FlipMemory1Byte(const std::string& text, uint32_t addr) {
    std::istringstream in(text);
    std::string line, out;
    TCmdHeader last;
    while (std::getline(in, line)) {
        size_t data = line.find("\"data\":\"");
        if (data != std::string::npos) {
            size_t from = data + 8, to = line.find('"', from);
            TByteVec bytes;
            EXPECT_TRUE(Base64Decode(line.substr(from, to - from), bytes));
            if (line.find("\"dir\":\"out\"") != std::string::npos && bytes.size() == 12) {
                last = TCmdHeader::FromBytes(bytes.data());
            } else if (line.find("\"dir\":\"in\"") != std::string::npos && last.Cmd == CmdReadMem &&
                       last.MemID == 1 && last.Addr <= addr && addr - last.Addr < bytes.size()) {
                bytes[addr - last.Addr] ^= 0x40;
                line = line.substr(0, from) + Base64Encode(bytes.data(), bytes.size()) + line.substr(to);
            }
        }
        out += line + "\n";
    }
    return out;
}

TEST_F(SessionReplay, AChangedAnswerGivesTheFailureTheDetectorWouldHaveCaused) {
    fs::path session = Record("rec", "list");
    WriteText(session, FlipMemory1Byte(ReadText(session), 0));
    // The same byte damaged on a simulated detector.
    fs::path damaged = Folder("damaged", "demo");
    {
        std::fstream flash(damaged / "sim" / "memory1.bin", std::ios::in | std::ios::out | std::ios::binary);
        char b = 0;
        flash.read(&b, 1);
        flash.seekp(0);
        b = char(b ^ 0x40);
        flash.write(&b, 1);
    }
    TCommandRun original = Run(damaged, "--simulator sim list");
    TCommandRun replayed = Run(Folder("play"), "--replay " + session.string() + " list");
    EXPECT_EQ(original.Exit, 1) << original.Output;
    EXPECT_NE(original.Output.find("chain is broken"), std::string::npos) << original.Output;
    EXPECT_EQ(replayed.Exit, original.Exit);
    // The failure, as the damaged detector gave it; after it the program asks for what the
    // recorded run did not, and the replay says where that began.
    EXPECT_EQ(replayed.Output.substr(0, original.Output.size()), original.Output);
    EXPECT_NE(replayed.Output.find("The replay stopped at transfer", original.Output.size()),
              std::string::npos)
        << replayed.Output;
}

TEST_F(SessionReplay, ADifferentRequestStopsTheReplayAtItsTransfer) {
    fs::path asked = Record("asked", "install " + Data("impedance-106.pkg") + " --yes");
    fs::path other = Record("other", "install " + Data("eddy-110.pkg") + " --yes");
    // Both ran on the same detector: the first transfer that differs is the first request the
    // second run sent differently.
    TSessionRecording a, b;
    std::string error;
    ASSERT_TRUE(ReadSessionFile(asked.string(), a, error)) << error;
    ASSERT_TRUE(ReadSessionFile(other.string(), b, error)) << error;
    size_t n = 0;
    while (n < a.Transfers.size() && n < b.Transfers.size() && a.Transfers[n].Data == b.Transfers[n].Data &&
           a.Transfers[n].Length == b.Transfers[n].Length)
        ++n;
    ASSERT_LT(n, a.Transfers.size());
    ASSERT_TRUE(b.Transfers[n].Out);
    TCommandRun r =
        Run(Folder("play"), "--replay " + asked.string() + " install " + Data("eddy-110.pkg") + " --yes");
    EXPECT_EQ(r.Exit, 1) << r.Output;
    std::string stop = "The replay stopped at transfer " + std::to_string(n + 1) + ": expected ";
    EXPECT_NE(r.Output.find(stop), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find(", sent "), std::string::npos) << r.Output;
}

TEST_F(SessionReplay, AStopThatTheProgramPassesOverStillFailsTheRun) {
    // The recording asked for the identity first; the program asks for the state, and takes a
    // state that does not come as a detector that is not ready.
    std::string text = ReadText(fs::path(KESTA_TEST_DATA) / "sessions" / "list.session");
    size_t first = text.find("\"data\":\"", text.find("\"n\":1,")) + 8;
    text.replace(first, 16,
                 Base64Encode(TCmdHeader(CmdGetDeviceInfo, 0, 0, 82).Bytes().data(), TCmdHeader::Size));
    fs::path dir = Folder("changed");
    WriteText(dir / "s.session", text);
    TCommandRun r = Run(dir, "--replay s.session info");
    EXPECT_EQ(r.Exit, 1) << r.Output;
    EXPECT_NE(
        r.Output.find("The replay stopped at transfer 1: expected command 12 (memory 0, address 0x00000000, "
                      "length 82), sent command 16"),
        std::string::npos)
        << r.Output;
}

TEST_F(SessionReplay, RecordingOverTheReplayedFileIsRefusedAndKeepsIt) {
    fs::path dir = Folder("same");
    std::string kept = ReadText(fs::path(KESTA_TEST_DATA) / "sessions" / "list.session");
    WriteText(dir / "s.session", kept);
    TCommandRun r = Run(dir, "--replay s.session --record ./s.session list");
    EXPECT_EQ(r.Exit, 2) << r.Output;
    EXPECT_NE(r.Output.find("--record and --replay name the same file"), std::string::npos) << r.Output;
    EXPECT_EQ(ReadText(dir / "s.session"), kept);
}

TEST_F(SessionReplay, ARecordingThatCannotBeWrittenIsAFailureBeforeAnythingIsDone) {
    fs::path dir = Folder("ro", "demo");
    TCommandRun r = Run(dir, "--simulator sim --record no-such-folder/s.session install " +
                                 Data("impedance-106.pkg") + " --yes");
    EXPECT_EQ(r.Exit, 1) << r.Output;
    EXPECT_NE(r.Output.find("cannot write no-such-folder/s.session"), std::string::npos) << r.Output;
    // Nothing was sent to the detector.
    TCommandRun list = Run(dir, "--simulator sim list");
    EXPECT_NE(list.Output.find("1.05"), std::string::npos) << list.Output;
}

// Sessions kept as regression cases: each replays to the output stored beside it.
TEST_F(SessionReplay, StoredSessionsReplayAsRecorded) {
    fs::path folder = fs::path(KESTA_TEST_DATA) / "sessions";
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".session")
            continue;
        ++seen;
        SCOPED_TRACE(entry.path().filename().string());
        fs::path base = entry.path();
        std::string args = ReadText(base.replace_extension(".args"));
        while (!args.empty() && args.back() == '\n')
            args.pop_back();
        std::string expected = ReadText(base.replace_extension(".expected"));
        std::string command = args;
        for (size_t at = command.find("@DATA@"); at != std::string::npos; at = command.find("@DATA@"))
            command.replace(at, 6, KESTA_TEST_DATA);
        TCommandRun r = Run(Folder("stored-" + base.stem().string()),
                            "--replay " + entry.path().string() + " " + command);
        // The test data's folder differs between checkouts.
        std::string output = r.Output;
        for (size_t at = output.find(KESTA_TEST_DATA); at != std::string::npos;
             at = output.find(KESTA_TEST_DATA))
            output.replace(at, std::string(KESTA_TEST_DATA).size(), "@DATA@");
        EXPECT_EQ("exit " + std::to_string(r.Exit) + "\n" + output, expected);
    }
    EXPECT_GT(seen, 0);
}

} // namespace
