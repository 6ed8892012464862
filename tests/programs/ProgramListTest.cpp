// The program list over memory 1: which records are programs, their order and columns, and the
// space figures.
#include "ProgramList.h"
#include "ArcStream.h"
#include "Cp1251.h"
#include "Error.h"
#include "SimRecordWriter.h"

#include <gtest/gtest.h>

namespace {

// Page size given to every record writer in these tests.
constexpr uint32_t Page = 256;
constexpr size_t MemorySize = 64 * 1024;

// Kind 3 lays out a program record with body and names; any other kind lays out an archive record
// whose names are ignored. Size is written into the program header after it is built, and Live
// false marks the record removed.
struct TRecordLayout {
    uint16_t Kind = 3;
    std::string Russian; // Windows-1251
    std::string English;
    uint16_t Version = 100;
    uint32_t Size = 1024;
    bool Live = true;
};

class ProgramList : public ::testing::Test {
protected:
    // Lays the records out from address 0 and ends the chain behind them.
    void Lay(const std::vector<TRecordLayout>& records) {
        // The 0xFF fill leaves all-ones where a next record's length would be, and that ends the
        // chain after the last record.
        Memory.Bytes.assign(MemorySize, 0xFF);
        Memory.Size = int32_t(MemorySize);
        size_t at = 0;
        for (const TRecordLayout& r : records) {
            TSimRecordWriter w(Page);
            if (r.Kind == 3) {
                // Every program gets the same id 32 and the same two times;
                // ColumnsShowSizeVersionAndTimes pins the text they show as.
                w.Header(3, 32, r.Version, 0x21500000 | (13 << 12) | (5 << 6) | 7, 0x1C000000, 0);
                w.Item(1, TSimBytes(300, 0x42), true);
                w.Item(2, SimNames(r.Russian, r.English));
            } else {
                w.ArchiveHeader(r.Kind, 32, r.Version, 2);
                w.Item(1, TSimBytes(200, 0), true);
            }
            TSimBytes bytes = w.Finish();
            // Written after Finish, so the header's Size need not match the record's real length;
            // the size column shows this value.
            if (r.Kind == 3)
                SimPut32(bytes, 22, r.Size);
            // Clearing bytes 6 and 7 marks the record removed; the list then skips it, but its
            // room still counts.
            if (!r.Live)
                SimPut16(bytes, 6, 0);
            std::copy(bytes.begin(), bytes.end(), Memory.Bytes.begin() + long(at));
            // Lengths is never cleared, so it grows across repeated Lay calls; only tests that lay
            // once index it.
            Lengths.push_back(bytes.size());
            at += bytes.size();
        }
        // The list is reloaded from the new memory each time, so every Lay replaces what List
        // showed.
        List.Load(Memory);
    }

    // Decodes each listed Russian or English name back to UTF-8, in list order, for comparison
    // with literals.
    std::vector<std::string> Names(TLanguageId language) {
        std::vector<std::string> names;
        for (int i = 0; i < List.Count(); ++i)
            names.push_back(DecodeCp1251(List.ProgramName(i, language)));
        return names;
    }

    TArcStream Memory;
    std::vector<size_t> Lengths;
    TProgramList List;
};

std::string Cyr(const char* utf8) {
    return EncodeCp1251(utf8);
}

} // namespace

TEST_F(ProgramList, EmptyArchiveHasNoProgramsAndAllItsRoomFree) {
    Lay({});
    EXPECT_EQ(List.Count(), 0);
    TSpaceFigures s = List.Space();
    // Capacity is the memory size less 4 bytes: 65536 gives 65532.
    EXPECT_EQ(s.Capacity, int64_t(MemorySize - 4));
    EXPECT_EQ(s.Occupied, 0);
    EXPECT_EQ(s.Free, s.Capacity);
    EXPECT_EQ(s.Tail, s.Capacity);
    EXPECT_EQ(s.Percent(), 0);
}

TEST_F(ProgramList, OrderFollowsTheBytesOfTheRussianNamesOnly) {
    Lay({{3, Cyr("Импедансный"), "A impedance"},
         {3, Cyr("Вихретоковый"), "Z eddy"},
         {3, "Zeta", "B zeta"},
         {3, Cyr("Импеданс"), "C short"},
         {3, Cyr("Ёмкостный"), "D cap"},
         {3, "", "E unnamed"}});
    // Windows-1251 puts Ё (0xA8) before А..я (0xC0..0xFF); a name that begins another comes first.
    EXPECT_EQ(Names(TLanguageId::Russian),
              (std::vector<std::string>{"", "Zeta", "Ёмкостный", "Вихретоковый", "Импеданс", "Импедансный"}));
    // The English names come out in the order of their Russian names, so sorting never looks at
    // the English text.
    EXPECT_EQ(Names(TLanguageId::English),
              (std::vector<std::string>{"E unnamed", "B zeta", "D cap", "Z eddy", "C short", "A impedance"}));
}

TEST_F(ProgramList, ColumnsShowSizeVersionAndTimes) {
    struct TCase {
        uint32_t Size;
        uint16_t Version;
        const char* SizeText;
        const char* VersionText;
    } cases[] = {{1536, 113, "1.5", "1.13"},
                 {1000, 100, "1.0", "1.00"},
                 {12800, 5, "12.5", "0.05"},
                 {0, 0, "0.0", "0.00"}};
    for (const TCase& c : cases) {
        Lay({{3, "P", "P", c.Version, c.Size}});
        ASSERT_EQ(List.Count(), 1);
        EXPECT_EQ(List.Column(0, ColSize), c.SizeText);
        EXPECT_EQ(List.Column(0, ColVersion), c.VersionText);
        EXPECT_EQ(List.Column(0, ColLoadTime), "09.06.2008 13:05:07");
        EXPECT_EQ(List.Column(0, ColCreateTime), "01.01.2007 00:00:00");
        TProgramHeader h = List.ReadProgramHeader(0);
        EXPECT_EQ(h.Size, c.Size);
        EXPECT_EQ(h.Version, c.Version);
        EXPECT_EQ(h.ProgramId, 32);
    }
}

TEST_F(ProgramList, OnlyLiveProgramRecordsAreListedButEveryRecordCountsInTheFigures) {
    // A live program, an archive of kind 1, a removed program and an archive of kind 2; only the
    // first is a listed program.
    Lay({{3, "Live", "Live"}, {1, "", ""}, {3, "Removed", "Removed", 100, 1024, false}, {2, "", ""}});
    ASSERT_EQ(List.Count(), 1);
    EXPECT_EQ(List.ProgramName(0, TLanguageId::Russian), "Live");
    TSpaceFigures s = List.Space();
    // Occupied counts the live records, archives included, and leaves out the removed one.
    int64_t live = int64_t(Lengths[0] + Lengths[1] + Lengths[3]);
    EXPECT_EQ(s.Occupied, live);
    EXPECT_EQ(s.Free, s.Capacity - live);
    EXPECT_EQ(s.Tail, s.Capacity - live - int64_t(Lengths[2]))
        << "a removed record holds its room until defragmented";
    // Percent is integer division of occupied bytes by capacity, so it rounds down.
    EXPECT_EQ(s.Percent(), int(live * 100 / s.Capacity));
}

TEST_F(ProgramList, NamesWithoutTerminatorsAreReadToTheEndOfTheirItem) {
    Memory.Bytes.assign(MemorySize, 0xFF);
    Memory.Size = int32_t(MemorySize);
    TSimRecordWriter w(Page);
    w.Header(3, 32, 100, 0, 0, 0);
    // The names item has a NUL only after the Russian name; the English name runs to the end of
    // the item.
    w.Item(2, TSimBytes{'R', 'u', 0, 'E', 'n'});
    TSimBytes bytes = w.Finish();
    std::copy(bytes.begin(), bytes.end(), Memory.Bytes.begin());
    List.Load(Memory);
    ASSERT_EQ(List.Count(), 1);
    EXPECT_EQ(List.ProgramName(0, TLanguageId::Russian), "Ru");
    EXPECT_EQ(List.ProgramName(0, TLanguageId::English), "En");
}

TEST_F(ProgramList, DamagedChainThrowsAndLeavesNothingListed) {
    Lay({{3, "A", "A"}});
    // A record header claiming 4 bytes where the chain should end.
    Memory.Bytes[Lengths[0]] = 4;
    // Zeroing the next three bytes makes the little-endian 32-bit length exactly 4.
    Memory.Bytes[Lengths[0] + 1] = Memory.Bytes[Lengths[0] + 2] = Memory.Bytes[Lengths[0] + 3] = 0;
    EXPECT_THROW(List.Load(Memory), TKestaError);
    // A failed load leaves the list empty and unloaded, and Percent reports -1 instead of a
    // figure.
    EXPECT_EQ(List.Count(), 0);
    EXPECT_FALSE(List.Loaded());
    EXPECT_EQ(List.Space().Percent(), -1);
}

TEST_F(ProgramList, ProgramNumbersOutsideTheListAreRefused) {
    Lay({{3, "A", "A"}});
    // With one program, index 1 and index -1 both throw std::out_of_range rather than reading past
    // the list.
    EXPECT_THROW(List.Column(1, ColSize), std::out_of_range);
    EXPECT_THROW(List.ReadProgramHeader(-1), std::out_of_range);
}

TEST_F(ProgramList, OrderIsThatOfTheWindows1251BytesWhereUnicodeOrdersOtherwise) {
    // Bytes: ё 0xB8, № 0xB9, Ж 0xC6, Я 0xDF, а 0xE0, я 0xFF. In Unicode ё (U+0451) comes after я
    // and № (U+2116) after every letter.
    Lay({{3, Cyr("я"), "1"},
         {3, Cyr("№ 2"), "2"},
         {3, Cyr("а"), "3"},
         {3, Cyr("ёлка"), "4"},
         {3, Cyr("Я"), "5"},
         {3, Cyr("Жук"), "6"}});
    // The order is plain byte order: ё (0xB8) and № (0xB9) come before every capital letter, and a
    // capital comes before its small letter.
    EXPECT_EQ(Names(TLanguageId::Russian), (std::vector<std::string>{"ёлка", "№ 2", "Жук", "Я", "а", "я"}));
}
