// A folder of packages against the simulated demo detector: what it offers, what its cache reads
// again, and "update all" through the ordinary update operations, a fault included.
#include "PackageFolder.h"
#include "Detector.h"
#include "Error.h"
#include "InstantDefragWaiter.h"
#include "PackageManifest.h"
#include "RecordBackup.h"
#include "ScriptedPrompter.h"
#include "SimDevice.h"
#include "SimStore.h"
#include "SimUsb.h"
#include "UpdateAll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The folder of test packages, given at build time by KESTA_TEST_DATA.
const std::string Data = KESTA_TEST_DATA;

// The scripted prompter that can pull a fault on the device once an update is writing records:
// its item bar moves only while records go to the detector.
class TFaultingPrompter : public TScriptedPrompter {
public:
    // Device is where the fault is queued. Armed is cleared on first use, so one arming gives one
    // fault; Bars counts progress windows opened.
    TSimDevice* Device = nullptr;
    bool Armed = false;
    int Bars = 0;

    void SetItemProgress(int percent) override {
        TScriptedPrompter::SetItemProgress(percent);
        // A positive item percentage means records are going to the detector. The timeout is
        // queued two transfers ahead of the count so far, so it lands while the write is under
        // way.
        if (Armed && percent > 0) {
            Armed = false;
            Device->Faults.push_back({TSimFaultKind::Timeout, Device->TransferCount() + 2});
        }
    }
    // Runs the work at once on this thread, counting bars and noting each caption id, so a test
    // sees which progress windows opened and in what order.
    void RunWithProgress(const TProgressJob& job, const std::function<void()>& work) override {
        ++Bars;
        Jobs.push_back(job.Caption.Id);
        work();
    }
    std::vector<std::string> Jobs;
};

class PackageFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps concurrent runs apart; remove_all clears whatever an earlier run
        // left.
        Dir = fs::temp_directory_path() / ("kesta-folder-test-" + std::to_string(getpid()));
        fs::remove_all(Dir);
        fs::create_directories(Dir / "shelf");
        std::string error;
        // Each test starts from the demo preset, with the simulated USB bound and the detector
        // attached and Ready.
        ASSERT_TRUE(ApplySimPreset(Dev, "demo", error)) << error;
        Prompter.Device = &Dev;
        State.Usb.SetApi(BindSimUsb(&Dev));
        ASSERT_TRUE(State.Usb.CheckConnection());
        ASSERT_EQ(State.Attach(), TAttachState::Ready);
    }
    void TearDown() override {
        // The message after << is only built when the check fails, so front() is read only when
        // there is a violation.
        EXPECT_TRUE(Dev.Violations.empty()) << Dev.Violations.front();
        // Unbinds the simulated device before Dev goes away with the fixture.
        BindSimUsb(nullptr);
        fs::remove_all(Dir);
    }

    TInstallEnv Env() {
        // Backups go under the test folder, so TearDown removes them with the rest.
        return State.InstallEnv(Prompter, Waiter, TLanguageId::English, true, (Dir / "backups").string());
    }

    std::string Shelf() const { return (Dir / "shelf").string(); }

    // A package of the test data put on the shelf, under another name when given.
    std::string Put(const std::string& file, std::string as = {}) {
        fs::path to = Dir / "shelf" / (as.empty() ? file : as);
        // Overwriting lets a test put a file again under the same name.
        fs::copy_file(Data + "/" + file, to, fs::copy_options::overwrite_existing);
        return to.string();
    }

    // A copy cut off before its end, as an interrupted download leaves it.
    std::string PutCut(const std::string& file, const std::string& as, size_t cut) {
        std::string path = Put(file, as);
        // Drops cut bytes from the end of the copy.
        fs::resize_file(path, fs::file_size(path) - cut);
        return path;
    }

    std::string PutBytes(const std::string& as, const std::string& bytes) {
        fs::path to = Dir / "shelf" / as;
        std::ofstream(to, std::ios::binary) << bytes;
        return to.string();
    }

    TFolderOffer Offer() {
        std::string why;
        EXPECT_TRUE(Folder.Scan(Shelf(), why)) << why;
        TInstallEnv env = Env();
        // Compares the scanned packages with the installed programs read through a fresh
        // environment. A failed scan fails the test but the comparison still runs.
        return CompareWithInstalled(Folder.Packages(), InstalledPrograms(env));
    }

    // Installed version of program id, 0 when the list has none.
    int Installed(uint16_t id) {
        // Reads the program list each time, so a later Attach or LoadProgramStore is seen; with
        // two copies, the first in the list wins.
        for (int i = 0; i < State.Programs.Count(); ++i)
            if (State.Programs.ReadProgramHeader(i).ProgramId == id)
                return State.Programs.ReadProgramHeader(i).Version;
        return 0;
    }

    int SystemVersion() {
        TInstallEnv env = Env();
        // The first program marked System gives the version, 0 when none is.
        for (const TInstalledProgram& p : InstalledPrograms(env))
            if (p.System)
                return p.Version;
        return 0;
    }

    fs::path Dir;
    TSimDevice Dev;
    TDetector State;
    TFaultingPrompter Prompter;
    TInstantDefragWaiter Waiter;
    TPackageFolder Folder;
};

TEST_F(PackageFolderTest, OffersOnlyTheNewerOfANewerAnOlderAnEqualAndABrokenPackage) {
    // The demo detector carries the impedance program 1.05 and the eddy-current program 1.10.
    std::string newer = Put("impedance-106.pkg");
    Put("impedance-100.pkg");
    Put("eddy-110.pkg");
    std::string broken = PutCut("impedance-106.pkg", "impedance-107.pkg", 100);
    PutBytes("notes.txt", "not a package, not looked at");

    // Only impedance-106 is offered over the installed 1.05: impedance-100 is older, eddy-110 is
    // equal, the cut 107 copy is invalid, and notes.txt is not read at all.
    TFolderOffer offer = Offer();
    ASSERT_EQ(offer.Updates.size(), 1u);
    const TPackageUpdate& u = offer.Updates[0];
    EXPECT_EQ(u.Package.File, newer);
    EXPECT_EQ(u.Installed.ProgramId, 32);
    EXPECT_EQ(u.Installed.Version, 105);
    EXPECT_EQ(u.Package.Header.Version, 106);
    EXPECT_EQ(u.Installed.Name(TLanguageId::English), "Impedance flaw detector");
    ASSERT_EQ(offer.Invalid.size(), 1u);
    EXPECT_EQ(offer.Invalid[0].File, broken);
    EXPECT_NE(offer.Invalid[0].Reason, "");
    EXPECT_EQ(Folder.Packages().size(), 4u) << "only *.pkg and *.spg files are read";
}

TEST_F(PackageFolderTest, DamagedFilesAreInvalidWithTheirReason) {
    auto bytesOf = [](const std::string& file) {
        std::ifstream in(Data + "/" + file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    std::string spg = bytesOf("system.spg");
    std::string laterLength = spg;
    // The second record's Length below a header's size: the walk must not loop or read past it.
    uint32_t r0 =
        uint8_t(spg[0]) | uint8_t(spg[1]) << 8 | uint8_t(spg[2]) << 16 | uint32_t(uint8_t(spg[3])) << 24;
    // The first record's Length, read low byte first, is also where the second record starts; the
    // cast of the top byte to uint32_t keeps the 24-bit shift out of the sign bit. That second
    // Length becomes 4.
    laterLength.replace(r0, 4, std::string("\x04\0\0\0", 4));
    struct TCase {
        const char* Name;
        std::string Bytes;
        const char* Reason; // a part of it
    };
    const TCase cases[] = {
        {"empty.pkg", "", "file of 0 bytes"},
        {"seven.pkg", std::string(7, '\x01'), "file of 7 bytes"},
        {"cut-program.pkg", bytesOf("impedance-106.pkg").substr(0, 500), "has Length"},
        {"cut-last-record.spg", spg.substr(0, spg.size() - 10), "bytes left in the file"},
        {"later-length.spg", laterLength, "has Length 4 "},
        // A program record holding only its header item.
        {"header-only.pkg",
         std::string("\x32\0\0\0\0\0\x05\0\x2A\0\0\0\0\0\x05\0", 16) + std::string(34, '\0'),
         "program record without item 1"},
    };
    // Each damaged file must be invalid, and its reason must contain the given text.
    for (const TCase& c : cases) {
        TFolderPackage p = ReadFolderPackage(PutBytes(c.Name, c.Bytes));
        EXPECT_FALSE(p.Valid) << c.Name;
        EXPECT_NE(p.Reason.find(c.Reason), std::string::npos) << c.Name << ": " << p.Reason;
    }
    // The undamaged system package is valid, marked system, and version 114 with its English name.
    TFolderPackage whole = ReadFolderPackage(PutBytes("whole.spg", spg));
    EXPECT_TRUE(whole.Valid) << whole.Reason;
    EXPECT_TRUE(whole.System);
    EXPECT_EQ(whole.Header.Version, 114);
    EXPECT_EQ(whole.NameEn, "File manager");
}

TEST_F(PackageFolderTest, TheCacheReadsOnlyWhatChangedAndForgetsWhatWentAway) {
    Put("impedance-106.pkg");
    std::string eddy = Put("eddy-110.pkg");
    std::string later = Put("impedance-100.pkg", "later.PKG");
    // The first scan reads all three packages; an unchanged folder reads none.
    Offer();
    EXPECT_EQ(Folder.FilesRead(), 3u);
    Offer();
    EXPECT_EQ(Folder.FilesRead(), 0u) << "nothing changed: nothing read";

    // The same name and size, another content and time: read again, and now broken.
    std::string bytes(fs::file_size(later), '\xFF');
    PutBytes("later.PKG", bytes);
    // The time is moved 5 seconds on so the change shows while the size stays the same; eddy is
    // then removed.
    fs::last_write_time(later, fs::last_write_time(later) + std::chrono::seconds(5));
    fs::remove(eddy);
    TFolderOffer offer = Offer();
    // Only later.PKG is read again. The upper-case extension still counts, the removed file leaves
    // the list, and impedance-106 is still the one update.
    EXPECT_EQ(Folder.FilesRead(), 1u);
    ASSERT_EQ(Folder.Packages().size(), 2u) << "a removed file leaves the list";
    ASSERT_EQ(offer.Invalid.size(), 1u);
    EXPECT_EQ(offer.Invalid[0].FileName, "later.PKG");
    EXPECT_EQ(offer.Updates.size(), 1u);

    std::string why;
    TPackageFolder other;
    // A missing folder fails the scan, with its name in the reason, and leaves the list empty.
    EXPECT_FALSE(other.Scan((Dir / "missing").string(), why));
    EXPECT_NE(why.find("missing"), std::string::npos) << why;
    EXPECT_TRUE(other.Packages().empty());
}

TEST(PackageFolderCompare, WhatCountsAsAnUpdate) {
    // A package counts as system when its file name contains .spg.
    auto pkg = [](const char* file, uint16_t id, uint16_t version, bool valid = true) {
        TFolderPackage p;
        p.File = p.FileName = file;
        p.System = std::string(file).find(".spg") != std::string::npos;
        p.Valid = valid;
        p.Header.ProgramId = id;
        p.Header.Version = version;
        return p;
    };
    // Versions are in hundredths. 0x8001 lies above 32767, and a case below expects such an
    // installed program to be left alone; an installed version of 0 counts as not installed.
    const std::vector<TInstalledProgram> installed = {
        {1, 113, true, "ФМ", "File manager"}, {32, 105, false, "И", "Impedance"},
        {33, 110, false, "В", "Eddy"},        {40, 0x8001, false, "Т", "Gauge"}, // 327.69
        {41, 0, false, "Н", "Zero"}, // version 0: the installer takes it for not installed
    };
    struct TCase {
        const char* What;
        std::vector<TFolderPackage> Packages;
        std::vector<std::string> Offered; // files, in order
    };
    const TCase cases[] = {
        {"newer offered, equal and older not",
         {pkg("a.pkg", 32, 106), pkg("b.pkg", 33, 110), pkg("c.pkg", 33, 109)},
         {"a.pkg"}},
        {"a program not installed is no update", {pkg("new.pkg", 50, 100), pkg("zero.pkg", 41, 100)}, {}},
        {"a broken package is never offered", {pkg("bad.pkg", 32, 200, false)}, {}},
        {"the newest of several, the first name of equal ones",
         {pkg("a.pkg", 32, 106), pkg("b.pkg", 32, 120), pkg("c.pkg", 32, 120)},
         {"b.pkg"}},
        {"a system package goes against the system program only",
         {pkg("fm.spg", 1, 114), pkg("one.pkg", 1, 200), pkg("fm32.spg", 32, 200)},
         {"fm.spg"}},
        {"system first, then the list's order",
         {pkg("e.pkg", 33, 111), pkg("i.pkg", 32, 106), pkg("fm.spg", 1, 120)},
         {"fm.spg", "i.pkg", "e.pkg"}},
        {"an installed version above 327.67 is left alone, the installer cannot update it",
         {pkg("g.pkg", 40, 5), pkg("h.pkg", 40, 0x8002)},
         {}},
        {"a package version above 327.67 is newer, not negative", {pkg("big.pkg", 32, 0x8000)}, {"big.pkg"}},
    };
    for (const TCase& c : cases) {
        // Offered files in order. Among packages for one program the highest version wins, and on
        // a tie the first listed. A system package is matched only against the system program, and
        // system comes first, then the installed list's order.
        TFolderOffer offer = CompareWithInstalled(c.Packages, installed);
        std::vector<std::string> offered;
        for (const TPackageUpdate& u : offer.Updates)
            offered.push_back(u.Package.File);
        EXPECT_EQ(offered, c.Offered) << c.What;
    }

    // Of two copies of one program on the detector, the higher is what an update replaces.
    std::vector<TInstalledProgram> twice = {{32, 100, false, "", ""}, {32, 107, false, "", ""}};
    // With copies 1.00 and 1.07 installed, 1.06 is not newer than the higher copy, so nothing is
    // offered.
    EXPECT_TRUE(CompareWithInstalled({pkg("a.pkg", 32, 106)}, twice).Updates.empty());
}

TEST_F(PackageFolderTest, UpdateAllWithAFaultInTheSecondUpdatesTheFirstAndNamesTheBackupOfTheSecond) {
    Put("system.spg");
    Put("impedance-106.pkg");
    TFolderOffer offer = Offer();
    // The system package is offered first, then the impedance package.
    ASSERT_EQ(offer.Updates.size(), 2u);
    ASSERT_TRUE(offer.Updates[0].Package.System);

    std::vector<TUpdateResult> told;
    TUpdateAllOptions options;
    // Called after each update with its step. Arming after the first makes the second fail once it
    // starts writing records.
    options.AfterUpdate = [&](const TUpdateStep& step) {
        told.push_back(step.Result);
        // The second update goes wrong once it writes.
        Prompter.Armed = told.size() == 1;
    };
    // What the register's history hears: each update with how it ended.
    State.JournalFolder = (Dir / "journal").string();
    fs::create_directories(State.JournalFolder);
    std::vector<std::pair<uint16_t, bool>> finished;
    // The journal callback hears each update's program id and whether it completed.
    State.OperationFinished = [&](const TOperationJournal& j, bool completed) {
        finished.emplace_back(j.ProgramId, completed);
    };
    TInstallEnv env = Env();
    TUpdateAllSummary summary = RunUpdateAll(env, offer.Updates, options);

    ASSERT_EQ(summary.Steps.size(), 2u);
    EXPECT_EQ(summary.Steps[0].Result, TUpdateResult::Updated);
    EXPECT_EQ(summary.Steps[1].Result, TUpdateResult::Failed);
    EXPECT_FALSE(summary.Steps[1].Reason.Id.empty());
    // The failed step names a backup file that must exist and hold records.
    const std::string& backup = summary.Steps[1].Backup;
    ASSERT_FALSE(backup.empty()) << "the failed update's backup is named";
    EXPECT_TRUE(fs::exists(backup));
    EXPECT_FALSE(LoadRecordBackup(backup).empty());
    EXPECT_EQ(told, (std::vector<TUpdateResult>{TUpdateResult::Updated, TUpdateResult::Failed}));
    ASSERT_EQ(finished.size(), 2u) << "each update of the run ends its journal where the history hears it";
    EXPECT_TRUE(finished[0].second);
    EXPECT_EQ(finished[1], std::make_pair(uint16_t(32), false));
    EXPECT_EQ(State.SystemVersion, std::optional<uint16_t>(114)) << "the system version written is known";
    EXPECT_NE(summary.LoaderDataAddress, 0u);

    // One window for the whole run; no message box of its own for either update.
    EXPECT_EQ(Prompter.Jobs, std::vector<std::string>{"IDS_UpdateAllSink"});
    EXPECT_TRUE(Prompter.Errors.empty());
    EXPECT_TRUE(Prompter.Infos.empty());
    // Totals rise to 100 without ever going back, one bar over both updates.
    ASSERT_FALSE(Prompter.Totals.empty());
    EXPECT_EQ(Prompter.Totals.back(), 100);
    EXPECT_TRUE(std::is_sorted(Prompter.Totals.begin(), Prompter.Totals.end()))
        << "one bar over both updates";

    // The detector as the failure path leaves it: the first update in place, the second's new
    // records taken back, its old ones in the backup.
    ASSERT_EQ(State.Attach(), TAttachState::Ready);
    EXPECT_EQ(SystemVersion(), 114);
    EXPECT_EQ(Installed(32), 0) << "the impedance program's records were removed before the write failed";
    EXPECT_EQ(Installed(33), 110);
    TInstallEnv after = Env();
    // Restoring the named backup brings program 32 back at 1.05.
    RunRestore(after, backup);
    EXPECT_EQ(Installed(32), 105) << "the named backup brings the old program back";
}

TEST_F(PackageFolderTest, AFailureStopsTheRunAndTheRestAreSkipped) {
    // A newer eddy-current program, built as kestactl pack would.
    std::ifstream in(Data + "/eddy-110.manifest");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TPackageManifest m;
    std::string error;
    ASSERT_TRUE(ParseManifest(text, m, error)) << error;
    m.Version = 111;
    TByteVec bytes;
    ASSERT_TRUE(BuildPackage(m, Data, bytes, error)) << error;
    PutBytes("eddy-111.pkg", std::string(bytes.begin(), bytes.end()));
    Put("system.spg");
    Put("impedance-106.pkg");
    TFolderOffer offer = Offer();
    ASSERT_EQ(offer.Updates.size(), 3u);

    TUpdateAllOptions options;
    int finished = 0;
    // Arms the fault after the first update finishes. The counter also shows that AfterUpdate is
    // not called for the skipped step.
    options.AfterUpdate = [&](const TUpdateStep&) {
        if (++finished == 1)
            Prompter.Armed = true;
    };
    options.KeepData = false;
    TInstallEnv env = Env();
    TUpdateAllSummary summary = RunUpdateAll(env, offer.Updates, options);
    ASSERT_EQ(summary.Steps.size(), 3u);
    EXPECT_EQ(summary.Steps[0].Result, TUpdateResult::Updated);
    EXPECT_EQ(summary.Steps[1].Result, TUpdateResult::Failed);
    EXPECT_EQ(summary.Steps[2].Result, TUpdateResult::Skipped);
    // Once a step fails, the rest are skipped with IDS_UpdateNotReached rather than tried.
    EXPECT_EQ(summary.Steps[2].Reason.Id, "IDS_UpdateNotReached");
    EXPECT_EQ(finished, 2) << "the skipped update is not reported as done";
    EXPECT_EQ(summary.Count(TUpdateResult::Updated), 1);
    EXPECT_FALSE(summary.AllUpdated());

    // Run again, the folder offers what is left, and the update is not installed as a new program.
    ASSERT_EQ(State.Attach(), TAttachState::Ready);
    // After reattaching, the system program updated in the first step is not offered again.
    TFolderOffer again = Offer();
    for (const TPackageUpdate& u : again.Updates)
        EXPECT_FALSE(u.Package.System) << "the system program is up to date";
}

TEST_F(PackageFolderTest, AnUpdateNoLongerNeededIsSkippedNotInstalled) {
    Put("impedance-106.pkg");
    TFolderOffer offer = Offer();
    ASSERT_EQ(offer.Updates.size(), 1u);
    // The program went away between the look at the folder and the run.
    TInstallEnv env = Env();
    // The index of program 32 in the list; with several copies, the last one.
    int index = -1;
    for (int i = 0; i < State.Programs.Count(); ++i)
        if (State.Programs.ReadProgramHeader(i).ProgramId == 32)
            index = i;
    ASSERT_TRUE(RunRemove(env, index));
    // The store is reloaded after the removal so the run sees the detector without program 32.
    State.LoadProgramStore();
    // Default options. The update finds program 32 gone and is skipped with
    // IDS_UpdateNoLongerNewer instead of installing it as a new program.
    TUpdateAllSummary summary = RunUpdateAll(env, offer.Updates, {});
    ASSERT_EQ(summary.Steps.size(), 1u);
    EXPECT_EQ(summary.Steps[0].Result, TUpdateResult::Skipped);
    EXPECT_EQ(summary.Steps[0].Reason.Id, "IDS_UpdateNoLongerNewer");
    EXPECT_EQ(Installed(32), 0);
}

} // namespace
