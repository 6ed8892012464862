// Every fault the simulated detector can have, at every transfer of an update, a fresh install, a
// removal, a restore, a file manager update and an FPGA image write: the operation reports an
// error or finishes
// correctly, the chain can be walked after a replug, the old program stays or its backup is named
// to the user, a program is listed complete or not at all, the detector hears of every change and
// leaves the exchange, and memory 1 only ever has bits cleared.
#include "Defragmentation.h"
#include "Detector.h"
#include "DeviceCommands.h"
#include "Error.h"
#include "FactoryWrite.h"
#include "Format.h"
#include "FpgaWrite.h"
#include "Installer.h"
#include "InstantDefragWaiter.h"
#include "OperationJournal.h"
#include "ProgramImageWrite.h"
#include "RecordBackup.h"
#include "ScriptedPrompter.h"
#include "SimChain.h"
#include "SimStore.h"
#include "SimUsb.h"
#include "SystemUpdate.h"
#include "UsbConnection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

#ifndef KESTA_MATRIX_STRIDE
#define KESTA_MATRIX_STRIDE 1
#endif

// (ProgramId, Version) of a record.
using TProgramKey = std::pair<uint16_t, uint16_t>;

struct TLive {
    uint32_t Address;
    uint32_t Length;
    TProgramKey Program;
    uint16_t Kind;
};

std::vector<TLive> LiveRecords(const TSimBytes& memory) {
    TSimChain chain = SimWalkChain(memory, 0, uint32_t(memory.size()));
    std::vector<TLive> live;
    for (const TSimRecord& r : chain.Records)
        if (r.Live())
            live.push_back({r.Address, r.Length, {r.ProgramId, r.Version}, r.Kind});
    return live;
}

size_t CountOf(const std::vector<TLive>& live, TProgramKey program) {
    return size_t(
        std::count_if(live.begin(), live.end(), [&](const TLive& r) { return r.Program == program; }));
}

// Memory 1 without the load time stamped into program records from the PC's clock.
TSimBytes WithoutLoadTimes(TSimBytes memory) {
    for (const TLive& r : LiveRecords(memory))
        if (r.Kind == 3)
            std::fill_n(memory.begin() + r.Address + 16 + 22, 4, 0);
    return memory;
}

// Memory 0 without the load time of the system record (pages of 256 bytes: it starts at 256).
TSimBytes WithoutSystemLoadTime(TSimBytes memory) {
    std::fill_n(memory.begin() + 256 + 16 + 22, 4, 0);
    return memory;
}

// One detector with its link, as the window holds it.
struct TBench {
    TSimDevice Dev;
    TDetector State;
    TUSBConnection& Usb = State.Usb;
    TScriptedPrompter Prompter;
    TInstantDefragWaiter Waiter;
    std::string Backups;

    TBench(const TSimDevice& base, std::string backups) : Backups(std::move(backups)) {
        Dev.Settings = base.Settings;
        Dev.Memory[0] = base.Memory[0];
        Dev.Memory[1] = base.Memory[1];
        Usb.SetApi(BindSimUsb(&Dev));
        Usb.CheckConnection();
    }
    ~TBench() { BindSimUsb(nullptr); }

    TInstallEnv Env() { return State.InstallEnv(Prompter, Waiter, TLanguageId::Russian, true, Backups); }

    // Pulled out (when it is not already) and plugged back in, then attached afresh; false when
    // the attach fails.
    bool Replug() {
        Dev.Unplug();
        Usb.CheckConnection();
        Dev.Plug();
        Usb.CheckConnection();
        try {
            return State.Attach() == TAttachState::Ready && State.Programs.Loaded();
        } catch (const TKestaError&) {
            return false;
        }
    }
};

struct TOperation {
    const char* Name;
    const char* Preset;
    // Brings the preset's detector to where the operation starts; may leave a backup file.
    std::function<void(TBench&)> Prepare;
    // False when it ended without writing and without an exception.
    std::function<bool(TBench&)> Run;
    TProgramKey Old; // the program that must stay or be backed up; {0, 0} for none
    TProgramKey New; // the program whose records must be all there or none
    // The operation also writes the system record in memory 0: a reported success must leave it
    // as the run without a fault does.
    bool System = false;
    // What tells the detector of a completed write; CmdProgramsChanged always does after a failure.
    uint16_t Notice = CmdProgramsChanged;
};

int ProgramIndex(TBench& b, uint16_t id) {
    for (int i = 0; i < b.State.Programs.Count(); ++i)
        if (b.State.Programs.ReadProgramHeader(i).ProgramId == id)
            return i;
    return -1;
}

bool Install(TBench& b, const std::string& path) {
    TInstallEnv env = b.Env();
    bool offered = false;
    return RunInstall(env, [&] { return std::exchange(offered, true) ? std::string() : path; });
}

bool Remove(TBench& b) {
    TInstallEnv env = b.Env();
    return RunRemove(env, ProgramIndex(b, 32));
}

class FaultMatrix : public ::testing::Test {
protected:
    void SetUp() override {
        // Every journal and backup is synced to the disk; thousands of them cost nothing on a memory
        // file system.
        const fs::path shm = "/dev/shm";
        Dir = (fs::is_directory(shm) ? shm : fs::temp_directory_path()) /
              ("kesta-fault-matrix-" + std::to_string(getpid()));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }
    fs::path Dir;
};

TEST_F(FaultMatrix, EveryFaultAtEveryTransfer) {
    const std::string data = KESTA_TEST_DATA;
    std::string restorable; // the backup the clean removal wrote
    // A copy, as the write saves its record beside the bitstream.
    const std::string bitstream = (Dir / "fpga.rbf").string();
    fs::copy_file(data + "/parts/fpga.rbf", bitstream);
    const TOperation operations[] = {
        {"update keeping data",
         "demo",
         {},
         [&](TBench& b) { return Install(b, data + "/impedance-106.pkg"); },
         {32, 105},
         {32, 106}},
        {"fresh install",
         "system",
         {},
         [&](TBench& b) { return Install(b, data + "/eddy-110.pkg"); },
         {0, 0},
         {33, 110}},
        {"removal", "demo", {}, Remove, {32, 105}, {0, 0}},
        {"restore",
         "demo",
         [&](TBench& b) {
             b.Backups = (Dir / "kept").string();
             ASSERT_TRUE(Remove(b));
             restorable = b.Prompter.Infos.back().Args.at(0);
         },
         [&](TBench& b) {
             TInstallEnv env = b.Env();
             RunRestore(env, restorable);
             return true;
         },
         {0, 0},
         {32, 105}},
        {"file manager update",
         "demo",
         {},
         [&](TBench& b) {
             TInstallEnv env = b.Env();
             bool offered = false;
             return RunSystemUpdate(
                 env, [&] { return std::exchange(offered, true) ? std::string() : data + "/system.spg"; });
         },
         {1, 102},
         {1, 114},
         true},
        {"flash-fpga",
         "demo",
         {},
         [&](TBench& b) {
             TInstallEnv env = b.Env();
             return RunFpgaWrite(env, bitstream, 103);
         },
         {1, 102},
         {1, 103},
         false,
         CmdSystemUpdated},
    };
    const struct {
        TSimFaultKind Kind;
        const char* Name;
    } kinds[] = {{TSimFaultKind::Timeout, "timeout"},
                 {TSimFaultKind::ShortAnswer, "short answer"},
                 {TSimFaultKind::Unplug, "unplug"},
                 {TSimFaultKind::CorruptWrite, "corrupt write"}};

    for (const TOperation& op : operations) {
        SCOPED_TRACE(op.Name);
        TSimDevice base;
        std::string error;
        ASSERT_TRUE(ApplySimPreset(base, op.Preset, error)) << error;
        if (op.Prepare) {
            TBench b(base, (Dir / "prepare").string());
            ASSERT_EQ(b.State.Attach(), TAttachState::Ready);
            op.Prepare(b);
            base.Memory[1] = b.Dev.Memory[1];
        }
        const std::vector<TLive> before = LiveRecords(base.Memory[1]);
        const size_t oldCount = CountOf(before, op.Old);
        ASSERT_EQ(oldCount > 0, op.Old.first != 0);

        // The run without a fault: how many transfers the operation takes and what it leaves.
        uint64_t transfers = 0;
        TSimBytes finished, finished0;
        size_t newCount = 0;
        {
            TBench b(base, (Dir / "clean").string());
            ASSERT_EQ(b.State.Attach(), TAttachState::Ready);
            uint64_t start = b.Dev.TransferCount();
            bool done = false;
            ASSERT_NO_THROW(done = op.Run(b));
            ASSERT_TRUE(done);
            transfers = b.Dev.TransferCount() - start;
            finished = WithoutLoadTimes(b.Dev.Memory[1]);
            finished0 = WithoutSystemLoadTime(b.Dev.Memory[0]);
            newCount = CountOf(LiveRecords(b.Dev.Memory[1]), op.New);
            ASSERT_TRUE(b.Dev.Violations.empty());
            ASSERT_FALSE(b.Dev.InExchange());
            ASSERT_TRUE(std::any_of(b.Dev.CommandLog.begin(), b.Dev.CommandLog.end(),
                                    [&](const TCmdHeader& h) { return h.Cmd == op.Notice; }));
        }
        ASSERT_GT(transfers, 20u);
        ASSERT_EQ(newCount > 0, op.New.first != 0);

        std::map<std::string, int> failures; // fault kind: runs that broke a rule
        for (const auto& kind : kinds) {
            for (uint64_t at = 1; at <= transfers; at += KESTA_MATRIX_STRIDE) {
                TBench b(base, (Dir / "backups").string());
                ASSERT_EQ(b.State.Attach(), TAttachState::Ready);
                b.Dev.CommandLog.clear();
                b.Dev.Faults.push_back({kind.Kind, b.Dev.TransferCount() + at});
                std::string row = std::string(kind.Name) + " at transfer " + std::to_string(at);
                bool failed = false;
                std::vector<std::string> broken;
                try {
                    failed = !op.Run(b);
                    if (failed && b.Prompter.Errors.empty())
                        broken.push_back("ended without success and without an error");
                } catch (const TKestaError&) {
                    failed = true;
                } catch (const std::exception& e) {
                    failed = true;
                    broken.push_back(std::string("not a reported error: ") + e.what());
                }
                bool plugged = b.Dev.Settings.Plugged;
                bool changed = b.Dev.Memory[1] != base.Memory[1];
                std::vector<uint16_t> commands;
                for (const TCmdHeader& h : b.Dev.CommandLog)
                    commands.push_back(h.Cmd);
                bool notified = std::count(commands.begin(), commands.end(), CmdProgramsChanged) > 0 ||
                                std::count(commands.begin(), commands.end(), op.Notice) > 0;
                bool inExchange = b.Dev.InExchange();
                if (!failed && WithoutLoadTimes(b.Dev.Memory[1]) != finished)
                    broken.push_back("reported success with another result");
                if (op.System && !failed && WithoutSystemLoadTime(b.Dev.Memory[0]) != finished0)
                    broken.push_back("reported success with another system record");
                if (!b.Dev.Violations.empty())
                    broken.push_back("flash discipline: " + b.Dev.Violations.front());
                if (plugged && changed && !notified)
                    broken.push_back("memory 1 changed without CmdProgramsChanged");
                if (plugged && inExchange)
                    broken.push_back("the exchange was left open");

                if (!b.Replug())
                    broken.push_back("the program list does not load after the replug");
                std::vector<TLive> after = LiveRecords(b.Dev.Memory[1]);
                if (SimWalkChain(b.Dev.Memory[1], 0, uint32_t(b.Dev.Memory[1].size())).Corrupt)
                    broken.push_back("the device's own walk finds the chain broken");
                size_t now = CountOf(after, op.New);
                if (op.New.first && now != 0 && now != newCount)
                    broken.push_back(std::to_string(now) + " of " + std::to_string(newCount) +
                                     " records of the new program are live");
                if (op.Old.first && CountOf(after, op.Old) != oldCount) {
                    // The old program went, at least in part: its backup must have been named.
                    std::string named;
                    for (const TMessage& m : b.Prompter.Errors)
                        if (m.Id == "IDS_BackupKept" || m.Id == "IDS_SystemBackupKept")
                            named = m.Args.at(0);
                    for (const TMessage& m : b.Prompter.Infos)
                        if (m.Id == "IDS_BackupSaved")
                            named = m.Args.at(0);
                    if (named.empty())
                        broken.push_back("the old program went and no backup was named");
                    else if (LoadRecordBackup(named).size() != oldCount)
                        broken.push_back("the named backup does not hold the old program");
                }
                if (!broken.empty()) {
                    ++failures[kind.Name];
                    ADD_FAILURE() << row << ": " << broken.front()
                                  << (broken.size() > 1 ? " (and more)" : "");
                }
            }
        }
        for (const auto& [kind, count] : failures)
            ADD_FAILURE() << op.Name << ", " << kind << ": " << count << " runs broke a rule";
    }
}

// The system record, whose version is at offset 4 of item 0's data (pages of 256 bytes).
void SetSystemVersion(TSimDevice& d, uint16_t version) {
    d.Memory[0][256 + 16 + 4] = uint8_t(version);
    d.Memory[0][256 + 16 + 5] = uint8_t(version >> 8);
}

// The live records of memory 1 as their bytes, in chain order, without the load times: what a
// write leaves, wherever the records happen to lie.
std::vector<TSimBytes> LiveContents(const TSimBytes& memory) {
    TSimBytes clean = WithoutLoadTimes(memory);
    std::vector<TSimBytes> records;
    for (const TLive& r : LiveRecords(clean))
        records.emplace_back(clean.begin() + r.Address, clean.begin() + r.Address + r.Length);
    return records;
}

struct TRepeatable {
    const char* Name;
    std::function<void(TSimDevice&)> Adjust; // the demo detector made into the starting one
    std::function<void(TScriptedPrompter&)> Answers;
    std::function<bool(TBench&)> Run;
    const char* Operation; // as the journal names it
};

// The file manager update and the FPGA write, whose half-done state only the same write mends:
// every fault at every transfer, the detector left attached unless the fault pulls it out. The
// write fails or leaves what the run without a fault leaves; the identity keeps its geometry and
// serial; the chain can be walked; the next attach names the operation cut off; and the same
// command run again completes it, leaving the memories as the run without a fault does.
TEST_F(FaultMatrix, SystemWritesCutAnywhereAreReportedAndRunAgain) {
    const std::string data = KESTA_TEST_DATA;
    const std::string bitstream = (Dir / "fpga.rbf").string();
    fs::copy_file(data + "/parts/fpga.rbf", bitstream);
    auto update = [&](TBench& b) {
        TInstallEnv env = b.Env();
        bool offered = false;
        return RunSystemUpdate(
            env, [&] { return std::exchange(offered, true) ? std::string() : data + "/system.spg"; });
    };
    const TRepeatable operations[] = {
        {"file manager update keeping data", {}, {}, update, "update-system"},
        // The installed system owns the FPGA record of memory 1, which goes before the write.
        {"file manager update dropping data", [](TSimDevice& d) { SetSystemVersion(d, 102); },
         [](TScriptedPrompter& p) { p.KeepData = false; }, update, "update-system"},
        {"flash-fpga",
         {},
         {},
         [&](TBench& b) {
             TInstallEnv env = b.Env();
             return RunFpgaWrite(env, bitstream, 103);
         },
         "flash-fpga"},
    };
    const TSimFaultKind kinds[] = {TSimFaultKind::Timeout, TSimFaultKind::ShortAnswer, TSimFaultKind::Unplug,
                                   TSimFaultKind::CorruptWrite};
    const char* kindNames[] = {"timeout", "short answer", "unplug", "corrupt write"};
    const fs::path journals = Dir / "journal";

    for (const TRepeatable& op : operations) {
        SCOPED_TRACE(op.Name);
        TSimDevice base;
        std::string error;
        ASSERT_TRUE(ApplySimPreset(base, "demo", error)) << error;
        if (op.Adjust)
            op.Adjust(base);
        auto bench = [&](const std::string& backups) {
            auto b = std::make_unique<TBench>(base, (Dir / backups).string());
            b->State.JournalFolder = journals.string();
            if (op.Answers)
                op.Answers(b->Prompter);
            return b;
        };

        uint64_t transfers = 0;
        std::vector<TSimBytes> finished;
        TSimBytes finished0;
        TDeviceInfo identity;
        {
            fs::remove_all(journals);
            auto b = bench("clean");
            ASSERT_EQ(b->State.Attach(), TAttachState::Ready);
            identity = b->State.DevInfo;
            uint64_t start = b->Dev.TransferCount();
            bool done = false;
            ASSERT_NO_THROW(done = op.Run(*b));
            ASSERT_TRUE(done);
            transfers = b->Dev.TransferCount() - start;
            finished = LiveContents(b->Dev.Memory[1]);
            finished0 = WithoutSystemLoadTime(b->Dev.Memory[0]);
            ASSERT_FALSE(
                fs::exists(journals / ("operation-" + FormatSerial(identity.SerialNo) + ".journal")));
        }
        ASSERT_GT(transfers, 20u);

        std::map<std::string, int> failures;
        for (size_t k = 0; k < std::size(kinds); ++k) {
            for (uint64_t at = 1; at <= transfers; at += KESTA_MATRIX_STRIDE) {
                fs::remove_all(journals);
                fs::remove_all(Dir / "backups");
                auto b = bench("backups");
                ASSERT_EQ(b->State.Attach(), TAttachState::Ready);
                b->Dev.Faults.push_back({kinds[k], b->Dev.TransferCount() + at});
                std::vector<std::string> broken;
                bool failed = false;
                try {
                    failed = !op.Run(*b);
                    if (failed)
                        broken.push_back("ended without success and without an exception");
                } catch (const TKestaError&) {
                    failed = true;
                } catch (const std::exception& e) {
                    failed = true;
                    broken.push_back(std::string("not a reported error: ") + e.what());
                }
                bool changed = b->Dev.Memory[0] != base.Memory[0] || b->Dev.Memory[1] != base.Memory[1];
                if (!failed && LiveContents(b->Dev.Memory[1]) != finished)
                    broken.push_back("reported success with other records");
                if (!failed && WithoutSystemLoadTime(b->Dev.Memory[0]) != finished0)
                    broken.push_back("reported success with another memory 0");
                if (!b->Dev.Violations.empty())
                    broken.push_back("flash discipline: " + b->Dev.Violations.front());

                if (!b->Replug())
                    broken.push_back("the program list does not load after the replug");
                const TDeviceInfo& now = b->State.DevInfo;
                if (now.SerialNo != identity.SerialNo || now.PageSize != identity.PageSize ||
                    now.FlashSize != identity.FlashSize)
                    broken.push_back("the identity's serial or geometry changed");
                if (SimWalkChain(b->Dev.Memory[1], 0, uint32_t(b->Dev.Memory[1].size())).Corrupt)
                    broken.push_back("the device's own walk finds the chain broken");
                if (failed && changed &&
                    (!b->State.Interrupted ||
                     OperationName(b->State.Interrupted->Operation) != std::string(op.Operation)))
                    broken.push_back("the next attach does not report the cut operation");

                if (!failed && b->State.Interrupted)
                    broken.push_back("a write that succeeded left its journal");

                // The same command once more, without a fault, completes what the first left.
                if (failed) {
                    bool again = false;
                    try {
                        again = op.Run(*b);
                    } catch (const TKestaError& e) {
                        broken.push_back("run again it fails: " + e.Message.Id);
                    }
                    if (!again && broken.empty())
                        broken.push_back("run again it ends without writing");
                    if (again && LiveContents(b->Dev.Memory[1]) != finished)
                        broken.push_back("run again it leaves other records than the run without a fault");
                    if (again && WithoutSystemLoadTime(b->Dev.Memory[0]) != finished0)
                        broken.push_back(
                            "run again it leaves memory 0 otherwise than the run without a fault");
                    if (!b->Dev.Violations.empty())
                        broken.push_back("flash discipline: " + b->Dev.Violations.front());
                    if (!b->Replug())
                        broken.push_back("the program list does not load after the second run");
                    if (b->State.Interrupted || b->State.SystemRecordCut || b->State.FpgaImageMissing)
                        broken.push_back("the attach after the second run still reports a cut write");
                }

                if (!broken.empty()) {
                    ++failures[kindNames[k]];
                    ADD_FAILURE() << kindNames[k] << " at transfer " << at << ": " << broken.front()
                                  << (broken.size() > 1 ? " (and more)" : "");
                }
            }
        }
        for (const auto& [kind, count] : failures)
            ADD_FAILURE() << op.Name << ", " << kind << ": " << count << " runs broke a rule";
    }
}

// A write outside the program chain's own discipline: the factory's complete system write, which
// overwrites both memories' first pages with the memory test before it writes the identity, and
// a developer's program image. Each is run once without a fault; then with every fault at every
// transfer, attached afresh, and run again as the user would.
struct TWriteRow {
    const char* Name;
    const char* Preset;
    std::function<bool(TBench&)> Run;
    TJournalOperation Journal; // what the next attach must report when the write was cut
    uint32_t Serial;           // the serial number the write gives the detector
};

TSimBytes Memory0(const TSimDevice& d) {
    return WithoutSystemLoadTime(d.Memory[0]);
}
TSimBytes Memory1(const TSimDevice& d) {
    return WithoutLoadTimes(d.Memory[1]);
}

TAttachState Reattach(TBench& b) {
    b.Dev.Unplug();
    b.Usb.CheckConnection();
    b.Dev.Plug();
    b.Usb.CheckConnection();
    return b.State.Attach();
}

TEST_F(FaultMatrix, EveryFaultAtEveryTransferOfAFactoryOrImageWrite) {
    const std::string data = KESTA_TEST_DATA;
    const std::string image = (Dir / "image.ldr").string();
    {
        std::ofstream out(image, std::ios::binary);
        for (int i = 0; i < 700; ++i)
            out.put(char(i * 13 + 5));
    }
    const TFactoryFields fields{12345, 3, 4, 2021, 205};
    auto factory = [&](TBench& b) {
        TFactoryEnv env{b.Usb, b.State.DevInfo, b.Prompter, true, b.State.JournalFolder};
        return FlashSystem(env, data + "/system.spg", fields);
    };
    auto programImage = [&](uint16_t id) {
        return [&, id](TBench& b) {
            TDetector& d = b.State;
            return RunProgramImageWrite(d.Usb, d.Programs.StoreView.get(), d.DevInfo, b.Prompter, id, image,
                                        true, {d.JournalFolder, d.DevInfo.SerialNo, {}})
                .has_value();
        };
    };
    const TWriteRow rows[] = {
        {"factory write on a fresh detector", "factory-fresh", factory, TJournalOperation::FactoryWrite,
         12345},
        {"factory write over a detector in use", "demo", factory, TJournalOperation::FactoryWrite, 12345},
        {"program image into a program's area", "demo", programImage(33), TJournalOperation::ProgramImage,
         42},
        {"loader image at the identity's loader address", "demo", programImage(0),
         TJournalOperation::ProgramImage, 42},
    };
    const struct {
        TSimFaultKind Kind;
        const char* Name;
    } kinds[] = {{TSimFaultKind::Timeout, "timeout"},
                 {TSimFaultKind::ShortAnswer, "short answer"},
                 {TSimFaultKind::Unplug, "unplug"},
                 {TSimFaultKind::CorruptWrite, "corrupt write"}};
    const std::string journals = (Dir / "journals").string();

    for (const TWriteRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TSimDevice base;
        std::string error;
        ASSERT_TRUE(ApplySimPreset(base, row.Preset, error)) << error;
        uint64_t transfers = 0;
        TSimBytes finished0, finished1;
        TDeviceInfo before;
        {
            fs::remove_all(journals);
            TBench b(base, (Dir / "clean").string());
            b.State.JournalFolder = journals;
            b.State.Attach();
            before = b.State.DevInfo;
            uint64_t start = b.Dev.TransferCount();
            bool done = false;
            ASSERT_NO_THROW(done = row.Run(b));
            ASSERT_TRUE(done);
            transfers = b.Dev.TransferCount() - start;
            finished0 = Memory0(b.Dev);
            finished1 = Memory1(b.Dev);
            ASSERT_TRUE(b.Dev.Violations.empty()) << b.Dev.Violations.front();
            ASSERT_FALSE(b.Dev.InExchange());
            ASSERT_EQ(Reattach(b), TAttachState::Ready);
            ASSERT_FALSE(b.State.Interrupted) << "a complete write leaves no journal";
        }
        ASSERT_GT(transfers, 20u);

        std::map<std::string, int> failures;
        for (const auto& kind : kinds) {
            for (uint64_t at = 1; at <= transfers; at += KESTA_MATRIX_STRIDE) {
                fs::remove_all(journals);
                TBench b(base, (Dir / "backups").string());
                b.State.JournalFolder = journals;
                b.State.Attach();
                b.Dev.Faults.push_back({kind.Kind, b.Dev.TransferCount() + at});
                std::string where = std::string(kind.Name) + " at transfer " + std::to_string(at);
                std::vector<std::string> broken;
                bool failed = false;
                try {
                    failed = !row.Run(b);
                    if (failed && b.Prompter.Errors.empty())
                        broken.push_back("ended without success and without an error");
                } catch (const TKestaError&) {
                    failed = true;
                } catch (const std::exception& e) {
                    failed = true;
                    broken.push_back(std::string("not a reported error: ") + e.what());
                }
                bool changed = b.Dev.Memory[0] != base.Memory[0] || b.Dev.Memory[1] != base.Memory[1];
                if (!failed && (Memory0(b.Dev) != finished0 || Memory1(b.Dev) != finished1))
                    broken.push_back("reported success with other memories");
                if (!b.Dev.Violations.empty())
                    broken.push_back("flash discipline: " + b.Dev.Violations.front());
                if (b.Dev.Settings.Plugged && b.Dev.InExchange())
                    broken.push_back("the exchange was left open");

                TAttachState state = Reattach(b);
                const TDeviceInfo& now = b.State.DevInfo;
                if (GeometryPlausible(now)) {
                    if (now.PageSize != before.PageSize || now.FlashSize != before.FlashSize)
                        broken.push_back("the identity came back with another geometry");
                    if (now.SerialNo != before.SerialNo && now.SerialNo != row.Serial)
                        broken.push_back("the identity came back with serial " +
                                         std::to_string(now.SerialNo));
                } else if (b.State.AttachError().Id != "IDS_IdentityImplausible" || !b.State.Interrupted ||
                           b.State.AttachError().Args.at(4) != b.State.Interrupted->File) {
                    broken.push_back(
                        "an identity without plausible geometry was not reported with its journal");
                }
                if (state == TAttachState::Ready &&
                    (!b.State.Programs.Loaded() ||
                     SimWalkChain(b.Dev.Memory[1], 0, uint32_t(b.Dev.Memory[1].size())).Corrupt))
                    broken.push_back("a detector with a system program has no walkable chain");
                if (failed && changed &&
                    (!b.State.Interrupted || b.State.Interrupted->Operation != row.Journal))
                    broken.push_back("the next attach does not report the cut write");

                // The same command again, without a fault.
                b.Prompter.Errors.clear();
                bool again = false;
                try {
                    again = row.Run(b);
                } catch (const TKestaError& e) {
                    broken.push_back("running it again failed: " + e.Message.Id);
                }
                if (again && (Memory0(b.Dev) != finished0 || Memory1(b.Dev) != finished1))
                    broken.push_back("running it again left other memories than a run without a fault");
                else if (!again && broken.empty())
                    broken.push_back("running it again did not complete");
                if (Reattach(b) != TAttachState::Ready || b.State.Interrupted)
                    broken.push_back("after running it again the attach is not clean");
                if (!broken.empty()) {
                    ++failures[kind.Name];
                    ADD_FAILURE() << where << ": " << broken.front()
                                  << (broken.size() > 1 ? " (and more)" : "");
                }
            }
        }
        for (const auto& [kind, count] : failures)
            ADD_FAILURE() << row.Name << ", " << kind << ": " << count << " runs broke a rule";
    }
}

// The identity record written by the production page: whatever fault hits whichever transfer,
// the write is reported failed or the detector holds exactly the new record; the memory
// geometry always comes back unchanged at the next attach.
TEST_F(FaultMatrix, EveryFaultAtEveryTransferOfAnIdentityWrite) {
    TSimDevice base;
    std::string error;
    ASSERT_TRUE(ApplySimPreset(base, "demo", error)) << error;
    auto change = [](TDeviceInfo& i) { i.SerialNo = 4321; };
    uint64_t transfers = 0;
    std::array<uint8_t, TDeviceInfo::Size> written{};
    {
        TBench b(base, (Dir / "clean").string());
        ASSERT_EQ(b.State.Attach(), TAttachState::Ready);
        TDeviceInfo expected = b.State.DevInfo;
        change(expected);
        written = expected.Bytes();
        uint64_t start = b.Dev.TransferCount();
        ASSERT_NO_THROW(b.State.WriteIdentity(change));
        transfers = b.Dev.TransferCount() - start;
    }
    const struct {
        TSimFaultKind Kind;
        const char* Name;
    } kinds[] = {{TSimFaultKind::Timeout, "timeout"},
                 {TSimFaultKind::ShortAnswer, "short answer"},
                 {TSimFaultKind::Unplug, "unplug"},
                 {TSimFaultKind::CorruptWrite, "corrupt write"}};
    for (const auto& kind : kinds) {
        for (uint64_t at = 1; at <= transfers; ++at) {
            SCOPED_TRACE(std::string(kind.Name) + " at transfer " + std::to_string(at));
            TBench b(base, (Dir / "backups").string());
            ASSERT_EQ(b.State.Attach(), TAttachState::Ready);
            const TDeviceInfo before = b.State.DevInfo;
            b.Dev.Faults.push_back({kind.Kind, b.Dev.TransferCount() + at});
            bool failed = false;
            try {
                b.State.WriteIdentity(change);
            } catch (const TKestaError&) {
                failed = true;
            }
            if (failed) {
                EXPECT_EQ(b.State.DevInfo.SerialNo, before.SerialNo)
                    << "the window took a record that failed";
            }
            // One write the memory takes wrongly is mended by the rewrite: nothing to report.
            if (kind.Kind == TSimFaultKind::CorruptWrite) {
                EXPECT_FALSE(failed) << "a single corrupt write was not rewritten";
            }
            if (!failed) {
                EXPECT_TRUE(std::equal(written.begin(), written.end(), b.Dev.Memory[0].begin()))
                    << "reported success with another record";
            }
            ASSERT_TRUE(b.Replug());
            EXPECT_EQ(b.State.DevInfo.PageSize[0], before.PageSize[0]);
            EXPECT_EQ(b.State.DevInfo.PageSize[1], before.PageSize[1]);
            EXPECT_EQ(b.State.DevInfo.FlashSize[0], before.FlashSize[0]);
            EXPECT_EQ(b.State.DevInfo.FlashSize[1], before.FlashSize[1]);
        }
    }
}

} // namespace
