// What is said at attach about an interrupted operation: the versions the detector holds of the
// program now, and the message's arguments.
#include "InterruptedOperation.h"
#include "ArcStream.h"
#include "Cp1251.h"
#include "ProgramList.h"
#include "SimRecordWriter.h"

#include <gtest/gtest.h>

namespace {

// Programs (id, version) laid out from address 0; the last one given removed when asked.
TArcStream Memory(const std::vector<std::pair<uint16_t, uint16_t>>& programs, bool lastRemoved = false) {
    // The 64 KiB area starts as all 0xFF and Size covers all of it, so whatever lies after the
    // last record written below reads as erased bytes.
    TArcStream m(TStreamVec(64 * 1024, 0xFF));
    m.Size = int32_t(m.Bytes.size());
    size_t at = 0;
    for (size_t i = 0; i < programs.size(); ++i) {
        TSimRecordWriter w(256);
        w.Header(3, programs[i].first, programs[i].second, 0, 0, 0);
        w.Item(2, SimNames("P" + std::to_string(i), "P"), true);
        TSimBytes r = w.Finish();
        // Only the final record has its 16-bit field at offset 6 cleared; that cleared field is
        // how this helper marks a record removed, and every earlier record stays live.
        if (lastRemoved && i + 1 == programs.size())
            SimPut16(r, 6, 0);
        std::copy(r.begin(), r.end(), m.Bytes.begin() + long(at));
        // Records go back to back: each one starts where the previous one ended.
        at += r.size();
    }
    return m;
}

} // namespace

TEST(InterruptedOperation, HoldingListsTheProgramsLiveVersionsOnly) {
    // Every case asks about program 32. In the first, its two copies list in ascending order as
    // 1.00, 1.05 (versions in hundredths) and 33 is left out. A removed copy or no programs at all
    // gives the dash. Id 320 is no match, so only 32's version 7 shows, as 0.07.
    struct TCase {
        std::vector<std::pair<uint16_t, uint16_t>> Programs;
        bool LastRemoved;
        std::string Text;
    } cases[] = {
        {{{32, 105}, {33, 110}, {32, 100}}, false, "1.00, 1.05"},
        {{{33, 110}, {32, 100}}, true, "—"},
        {{}, false, "—"},
        {{{320, 100}, {32, 7}}, false, "0.07"},
    };
    for (const TCase& c : cases) {
        TArcStream memory = Memory(c.Programs, c.LastRemoved);
        TProgramList list;
        list.Load(memory);
        TProgramHolding now = DescribeHolding(list, 32);
        // A list that loaded counts as Known even when program 32 is absent; Present is false
        // exactly when the text is the dash.
        EXPECT_TRUE(now.Known);
        EXPECT_EQ(HoldingText(now), c.Text);
        EXPECT_EQ(now.Present(), c.Text != "—");
    }
    // Never loaded, so the holding is not Known and reads as a question mark instead of the dash.
    TProgramList unread;
    EXPECT_EQ(HoldingText(DescribeHolding(unread, 32)), "?") << "a list that could not be read";
}

TEST(InterruptedOperation, MessageNamesOperationProgramVersionsAndBackup) {
    TOperationJournal j;
    j.Operation = TJournalOperation::Update;
    j.ProgramId = 32;
    j.Version = 105;
    j.OldVersion = 100;
    j.NameRu = "Дефектоскоп импедансный";
    j.NameEn = "Impedance flaw detector";
    j.Started = "2026-12-13 00:41:07";
    j.Backup = "/b/00042.kbak";
    // Known, with 105 held now; that version becomes the fourth argument, 1.05.
    TProgramHolding held{true, {105}};
    TMessage m = InterruptedMessage(j, held, TLanguageId::English);
    EXPECT_EQ(m.Id, "IDS_InterruptedOperation");
    // Arguments in order: operation word, quoted name with old → new version, start time, versions
    // held now, backup path.
    EXPECT_EQ(m.Args, (std::vector<std::string>{"update", "«Impedance flaw detector» 1.00 → 1.05",
                                                "2026-12-13 00:41:07", "1.05", "/b/00042.kbak"}));
    EXPECT_EQ(InterruptedMessage(j, held, TLanguageId::Russian).Args[1],
              "«Дефектоскоп импедансный» 1.00 → 1.05");

    TOperationJournal install;
    install.Operation = TJournalOperation::Install;
    install.ProgramId = 40;
    install.Version = 100;
    install.OldVersion = 90; // only an update replaces a version
    // With no name the program shows as #id, and the install's old version is left out. The empty
    // start time stays empty, an unknown holding gives "?" and no backup gives the dash.
    EXPECT_EQ(InterruptedMessage(install, TProgramHolding{}, TLanguageId::English).Args,
              (std::vector<std::string>{"install", "#40 1.00", "", "?", "—"}));
}
