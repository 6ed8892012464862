// The journal of an operation in progress: what it keeps, that it is only ever whole on disk, and
// when an operation leaves it behind.
#include "OperationJournal.h"
#include "Cp1251.h"
#include "Error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each test uses a folder named by process id, removed before and after. SetUp does not create the
// settings subfolder, so the journal calls must make it themselves.
class OperationJournal : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = fs::temp_directory_path() / ("kesta-journal-" + std::to_string(getpid()));
        fs::remove_all(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }

    std::string Folder() const { return (Dir / "settings").string(); }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        // A missing folder lists as no files.
        if (fs::exists(Folder()))
            for (const auto& e : fs::directory_iterator(Folder()))
                names.push_back(e.path().filename().string());
        return names;
    }

    fs::path Dir;
};

// A full update journal with non-ASCII names and path, two ranges to remove and a start stamp,
// used as the reference for round trips.
TOperationJournal Update() {
    TOperationJournal j;
    j.Operation = TJournalOperation::Update;
    j.Serial = 42;
    j.ProgramId = 32;
    j.Version = 105;
    j.OldVersion = 100;
    j.NameRu = "Дефектоскоп импедансный";
    j.NameEn = "Impedance flaw detector";
    j.Source = "/home/user/Пакеты/impedance-105.pkg";
    j.ToRemove = {{0, 3328}, {0xD00, 65792}};
    j.RecordsToWrite = 2;
    j.BytesToWrite = 99840;
    j.Started = "2026-12-13 00:41:07";
    return j;
}

// Compares the fields shared by all operations; the factory and image keys are checked in their
// own test.
void ExpectSame(const TOperationJournal& a, const TOperationJournal& b) {
    EXPECT_EQ(a.Operation, b.Operation);
    EXPECT_EQ(a.Serial, b.Serial);
    EXPECT_EQ(a.ProgramId, b.ProgramId);
    EXPECT_EQ(a.Version, b.Version);
    EXPECT_EQ(a.OldVersion, b.OldVersion);
    EXPECT_EQ(a.NameRu, b.NameRu);
    EXPECT_EQ(a.NameEn, b.NameEn);
    EXPECT_EQ(a.Source, b.Source);
    ASSERT_EQ(a.ToRemove.size(), b.ToRemove.size());
    for (size_t i = 0; i < a.ToRemove.size(); ++i) {
        EXPECT_EQ(a.ToRemove[i].Address, b.ToRemove[i].Address);
        EXPECT_EQ(a.ToRemove[i].Length, b.ToRemove[i].Length);
    }
    EXPECT_EQ(a.RecordsToWrite, b.RecordsToWrite);
    EXPECT_EQ(a.BytesToWrite, b.BytesToWrite);
    EXPECT_EQ(a.Backup, b.Backup);
    EXPECT_EQ(a.Started, b.Started);
    EXPECT_EQ(a.SystemRecord, b.SystemRecord);
}

} // namespace

TEST_F(OperationJournal, EveryFieldComesBackFromTheFileAndALineBreakCannotForgeAKey) {
    TOperationJournal update = Update();
    TOperationJournal removal;
    removal.Operation = TJournalOperation::Removal;
    removal.Serial = 7;
    removal.ProgramId = 33;
    removal.Version = 110;
    // Values near the top of the 32-bit range show that addresses and lengths survive the trip
    // through text.
    removal.ToRemove = {{0xFFFFFF00u, 0x7FFFFFFFu}};
    removal.Backup = "/b/00007.kbak";
    removal.Started = "2026-01-02 03:04:05";
    TOperationJournal system;
    system.Operation = TJournalOperation::SystemUpdate;
    system.Serial = 42;
    system.ProgramId = 1;
    system.Version = 114;
    system.OldVersion = 113;
    system.SystemRecord = "/b/00042_system-record-v1.13.mem0";
    for (const TOperationJournal& j : {update, removal, system}) {
        SCOPED_TRACE(OperationName(j.Operation));
        // Writing and parsing each operation gives back every field unchanged.
        ExpectSame(ParseJournal(JournalText(j)), j);
    }
    TOperationJournal forged = update;
    forged.NameEn = "evil\nbackup=/etc/passwd\r\noperation=remove";
    TOperationJournal back = ParseJournal(JournalText(forged));
    EXPECT_EQ(back.Backup, "");
    EXPECT_EQ(back.Operation, TJournalOperation::Update);
    // Each \n and each \r becomes one space, so \r\n leaves two, and the whole text stays inside
    // NameEn.
    EXPECT_EQ(back.NameEn, "evil backup=/etc/passwd  operation=remove");
}

TEST_F(OperationJournal, DamagedFilesStillReadAsAnInterruptedOperation) {
    struct TCase {
        const char* Text;
        TJournalOperation Operation;
        uint16_t Version;
        size_t Removes;
    } cases[] = {
        {"", TJournalOperation::Unknown, 0, 0},
        {"operation=defragment\nversion=105\n", TJournalOperation::Unknown, 105, 0},
        {"operation=restore\r\nversion=1.05\r\nremove=0x100\nremove=0x100 12x\nremove=0x200 16\n",
         TJournalOperation::Restore, 0, 1},
        {"operation=install\nversion=70000\ngarbage\n=\n", TJournalOperation::Install, 0, 0},
    };
    // An unknown operation name reads as Unknown, while the other keys still count. A version that
    // is not a whole number or exceeds 16 bits reads as 0. Remove lines lacking a length or with
    // trailing junk are dropped, leaving only 0x200 16. CRLF endings and lines without a key are
    // tolerated.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        TOperationJournal j = ParseJournal(c.Text);
        EXPECT_EQ(j.Operation, c.Operation);
        EXPECT_EQ(j.Version, c.Version);
        EXPECT_EQ(j.ToRemove.size(), c.Removes);
    }
    fs::create_directories(Folder());
    // A journal cut off partway through its first line.
    std::ofstream(JournalPath(Folder(), 42)) << "operation=upd";
    // A damaged file still counts as unfinished, so an interrupted operation is not forgotten.
    auto found = FindUnfinished(Folder(), 42);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Operation, TJournalOperation::Unknown);
    EXPECT_EQ(found->Serial, 42u) << "the file's name says whose it is";
}

TEST_F(OperationJournal, BeginWritesItWholeEndRemovesItAndABackupIsNotedInIt) {
    EXPECT_FALSE(FindUnfinished(Folder(), 42));
    // Begin creates the missing settings folder itself.
    BeginJournal(Folder(), Update());
    // The file name carries the serial zero-padded to five digits.
    EXPECT_EQ(Files(), std::vector<std::string>{"operation-00042.journal"}) << "no partial file stays";
    EXPECT_FALSE(FindUnfinished(Folder(), 43)) << "journals are per detector";
    // Serial 43 has no journal to hold this note, and the note must not create one.
    NoteJournalBackup(Folder(), 42, "/backups/00042_x.kbak");
    NoteJournalBackup(Folder(), 43, "/backups/00043_x.kbak");
    auto found = FindUnfinished(Folder(), 42);
    ASSERT_TRUE(found);
    TOperationJournal expected = Update();
    expected.Backup = "/backups/00042_x.kbak";
    ExpectSame(*found, expected);
    EXPECT_FALSE(FindUnfinished(Folder(), 43)) << "a note without a journal starts none";
    // End deletes the file; the second call on a missing journal must not throw.
    EndJournal(Folder(), 42);
    EXPECT_FALSE(FindUnfinished(Folder(), 42));
    EXPECT_TRUE(Files().empty());
    EndJournal(Folder(), 42);

    TOperationJournal unstamped = Update();
    unstamped.Started.clear();
    // Begin stamps a journal whose Started is empty with the current time, in the same format as a
    // given stamp.
    BeginJournal(Folder(), unstamped);
    EXPECT_EQ(FindUnfinished(Folder(), 42)->Started.size(), std::string("2026-12-13 00:41:07").size());
}

TEST_F(OperationJournal, AJournalThatCannotBeWrittenStopsTheOperationBeforeItStarts) {
    // A file where the folder should be.
    fs::create_directories(Dir);
    // A plain file named settings makes the journal folder impossible to create.
    std::ofstream(Dir / "settings") << "x";
    try {
        // The scope writes its journal in the constructor, so the failure is thrown before any
        // part of the operation runs.
        TJournalScope scope({Folder(), 42, {}}, Update());
        FAIL() << "the operation would run without its journal";
    } catch (const TKestaError& e) {
        EXPECT_EQ(e.Message.Id, "IDS_JournalFailed");
    }
}

TEST_F(OperationJournal, AnOperationCutOffWithTheDetectorGoneLeavesItsJournalBehind) {
    // Never keeps the default rules. OnFailure sets KeepOnFailure, UntilDone calls KeepUntilDone,
    // and UntilDoneAndDone also calls Done.
    enum TKeep { Never, OnFailure, UntilDone, UntilDoneAndDone };
    struct TCase {
        const char* What;
        bool Fails;
        std::function<bool()> DetectorGone;
        bool Left;
        TKeep Keep = Never;
    } cases[] = {
        {"success", false, [] { return true; }, false},
        {"a handled failure, the detector still there", true, [] { return false; }, false},
        {"a failure with the detector pulled out", true, [] { return true; }, true},
        {"a failure where nobody can tell", true, {}, true},
        {"a failure where asking fails too", true, []() -> bool { throw std::runtime_error("bus"); }, true},
        {"a place that keeps it: a failure, the detector still there", true, [] { return false; }, true,
         OnFailure},
        {"a place that keeps it: success", false, [] { return false; }, false, OnFailure},
        {"kept until done: a refusal on the way", false, [] { return false; }, true, UntilDone},
        {"kept until done: done", false, [] { return false; }, false, UntilDoneAndDone},
    };
    // Success removes the journal. A failure keeps it unless the callback answers that the
    // detector is still there, so an empty callback or a throwing one also keeps it. KeepOnFailure
    // keeps it on any failure. After KeepUntilDone it stays even when nothing threw, unless Done
    // was called.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        fs::remove_all(Dir);
        try {
            // The third member is asked whether the detector is gone.
            TJournalPlace place{Folder(), 42, c.DetectorGone};
            place.KeepOnFailure = c.Keep == OnFailure;
            TJournalScope scope(place, Update());
            ASSERT_TRUE(FindUnfinished(Folder(), 42)) << "written before the operation's first write";
            if (c.Keep == UntilDone || c.Keep == UntilDoneAndDone)
                scope.KeepUntilDone();
            if (c.Keep == UntilDoneAndDone)
                scope.Done();
            if (c.Fails)
                throw TDeviceError(TMessage("IDS_DeviceIOError"));
        } catch (const TDeviceError&) {
        }
        EXPECT_EQ(bool(FindUnfinished(Folder(), 42)), c.Left);
    }
    fs::remove_all(Dir);
    { TJournalScope none({"", 42, {}}, Update()); }
    EXPECT_FALSE(fs::exists(Dir)) << "no folder, no journal";
}

TEST_F(OperationJournal, NamesComeFromTheNamesItem) {
    struct TCase {
        std::string Item;
        const char* Ru;
        const char* En;
    } cases[] = {
        {EncodeCp1251("Дефектоскоп") + std::string(1, '\0') + "Detector", "Дефектоскоп", "Detector"},
        {"Only", "Only", "Only"},
        {std::string("Ru\0En\0junk", 10), "Ru", "En"},
        {"", "", ""},
    };
    // The item holds the Russian name in code page 1251, a NUL, then the English name. A single
    // name without a NUL serves both, and bytes after a second NUL are ignored.
    for (const TCase& c : cases) {
        TOperationJournal j;
        SetJournalNames(j, c.Item);
        EXPECT_EQ(j.NameRu, c.Ru);
        EXPECT_EQ(j.NameEn, c.En);
    }
}

// The factory write keeps the identity record it read before its memory test; journals written
// before these keys existed read as they did, and a damaged record reads as none rather than as
// a record of other bytes.
TEST_F(OperationJournal, AFactoryWriteKeepsTheRecordItReadAndOlderJournalsReadAsBefore) {
    TOperationJournal factory;
    factory.Operation = TJournalOperation::FactoryWrite;
    factory.Serial = 42;
    factory.NewSerial = 12345;
    factory.Source = "/p/system.spg";
    // 82 bytes of i·37, wrapping at 256, cover many different byte values.
    for (int i = 0; i < 82; ++i)
        factory.Identity.push_back(uint8_t(i * 37));
    TOperationJournal back = ParseJournal(JournalText(factory));
    EXPECT_EQ(back.Operation, TJournalOperation::FactoryWrite);
    EXPECT_EQ(back.NewSerial, 12345u);
    EXPECT_EQ(back.Identity, factory.Identity);
    // The factory keys leave the shared fields undisturbed.
    ExpectSame(back, factory);

    TOperationJournal image;
    image.Operation = TJournalOperation::ProgramImage;
    image.ProgramId = 33;
    image.MemID = 1;
    image.Address = 0x12A38;
    back = ParseJournal(JournalText(image));
    // ProgramImage is written as flash-program, and its memory and address come back unchanged.
    EXPECT_EQ(OperationName(back.Operation), std::string("flash-program"));
    EXPECT_EQ(back.MemID, 1);
    EXPECT_EQ(back.Address, 0x12A38u);

    // An update's text has none of the new keys: it is what an older workstation wrote and reads.
    std::string older = JournalText(Update());
    for (const char* key : {"identity=", "new-serial=", "memory=", "address="})
        EXPECT_EQ(older.find(key), std::string::npos) << key;
    ExpectSame(ParseJournal(older), Update());

    // An odd number of hex digits, a non-hex character or a 0x prefix each make the identity read
    // as empty.
    for (const char* damaged : {"identity=0a1", "identity=0a1g", "identity=0x0a"}) {
        SCOPED_TRACE(damaged);
        EXPECT_TRUE(ParseJournal(std::string("operation=flash-system\n") + damaged + "\n").Identity.empty());
    }
}

// A cut factory write leaves the detector with its old serial, the new one, or none to trust: the
// journal is found by either serial, and by none only when the identity cannot be trusted.
TEST_F(OperationJournal, AFactoryJournalIsFoundByEitherSerialOrAnyWhenTheIdentityCannotBeTrusted) {
    // Writes a journal through BeginJournal with only the fields the lookup uses.
    auto write = [&](TJournalOperation operation, uint32_t serial, uint32_t newSerial, const char* started) {
        TOperationJournal j;
        j.Operation = operation;
        j.Serial = serial;
        j.NewSerial = newSerial;
        j.Started = started;
        BeginJournal(Folder(), j);
    };
    write(TJournalOperation::FactoryWrite, 42, 12345, "2026-12-13 08:00:00");
    write(TJournalOperation::FactoryWrite, 7, 8, "2026-12-13 09:00:00");
    write(TJournalOperation::Update, 900, 0, "2026-12-13 10:00:00");
    // A factory journal whose file name carries no serial; no case below returns it.
    std::ofstream(Dir / "settings" / "operation-x.journal") << "operation=flash-system\n";
    const struct {
        uint32_t Serial;
        bool AnySerial;
        uint32_t Found; // the serial its file is named by; 0 for none
    } cases[] = {
        {42, false, 42}, {12345, false, 42}, {8, false, 7}, {7, true, 7},
        {900, false, 0}, {99, false, 0},     {99, true, 7}, {900, true, 7},
    };
    // A trusted serial finds the factory journal holding it as old or new serial, and an update
    // journal is never found. Untrusted lookups return serial 7's journal, the later started of
    // the two factory ones, whatever serial is given.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Serial) + (c.AnySerial ? " untrusted" : ""));
        auto found = FindFactoryJournal(Folder(), c.Serial, c.AnySerial);
        ASSERT_EQ(bool(found), c.Found != 0);
        if (!found)
            continue;
        EXPECT_EQ(found->Serial, c.Found);
        // The result also names the file it was read from.
        EXPECT_EQ(found->File, JournalPath(Folder(), c.Found));
    }
    // A missing folder finds nothing, even with any serial allowed.
    EXPECT_FALSE(FindFactoryJournal((Dir / "none").string(), 42, true));
}
