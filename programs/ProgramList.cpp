/*
 * Builds and serves the list of installed programs in memory 1. Load puts one heap-held cached
 * reader under two archives: one filtered by IsProgramRecord and decoded by DecodeProgramColumns,
 * the other covering every record. It loads them and the memory map inside one caching scope. The
 * accessors then serve column text, kept headers or freshly read headers from the program view,
 * and throw std::out_of_range for an index outside it. Space reports figures for the whole store.
 */
#include "ProgramList.h"

#include "Format.h"
#include "Items.h"
#include "LittleEndian.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr int16_t HeaderItem = 0;
constexpr int16_t NamesItem = 2;
constexpr uint16_t ProgramKind = 3;
// IsProgramRecord reads this many bytes of item 0 but tests only the first two.
constexpr int CommonHeaderSize = 22;

// Two NUL-terminated names, Russian first. A missing terminator ends the text at the data's end.
void SplitNames(const TByteVec& data, std::string& russian, std::string& english) {
    auto end = data.end();
    auto firstNul = std::find(data.begin(), end, uint8_t(0));
    russian.assign(data.begin(), firstNul);
    // With no terminator at all, the English name stays empty: the bytes "Abc" give Russian "Abc"
    // and English "".
    if (firstNul == end) {
        english.clear();
        return;
    }
    // Bytes after the second NUL are ignored: "A\0B\0C" gives Russian "A" and English "B".
    auto secondNul = std::find(firstNul + 1, end, uint8_t(0));
    english.assign(firstNul + 1, secondNul);
}

} // namespace

bool IsProgramRecord(TArchive& store, int32_t address) {
    uint8_t head[CommonHeaderSize] = {};
    // A failed item read counts as "not a program" rather than an error, so such a record is
    // filtered out instead of stopping the scan.
    if (ReadItem(store.Source, address, HeaderItem, head, CommonHeaderSize) < 0)
        return false;
    return GetU16(head) == ProgramKind;
}

void DecodeProgramColumns(TArchive& store, int index) {
    TByteVec names;
    std::string russian, english;
    // Without a names item both names stay empty, but all six columns are still added.
    if (store.ReadItemBytes(index, NamesItem, names) >= 0)
        SplitNames(names, russian, english);
    uint8_t head[TProgramHeader::ByteSize] = {};
    store.ReadItem(index, HeaderItem, head, TProgramHeader::ByteSize);
    TProgramHeader h = TProgramHeader::FromBytes(head);

    TRecord& record = store.Records[size_t(index)];
    // The header stays with the record, so whoever wants ids and versions later reads nothing.
    record.Content = TArcStream(TStreamVec(head, head + TProgramHeader::ByteSize));
    auto& columns = record.Columns;
    // Cleared first, so decoding a record again still leaves exactly six entries in TProgramColumn
    // order, which Column indexes by the enum's value.
    columns.clear();
    columns.emplace_back(russian);
    columns.emplace_back(english);
    columns.emplace_back(FormatKB(h.Size));
    columns.emplace_back(FormatVersion(h.Version));
    columns.emplace_back(h.LoadTime.Text());
    columns.emplace_back(h.CreateTime.Text());
}

void TProgramList::Load(TUDataSource& memory1) {
    Clear();
    // The reader lives on the heap because both archives are built on *reader. Moving the
    // unique_ptr into Reader later keeps that object at the same address.
    auto reader = std::make_unique<TCachedSource>(memory1);
    auto programs =
        std::make_unique<TArchive>(0, memory1.Size, *reader, DecodeProgramColumns, IsProgramRecord);
    auto store = std::make_unique<TArchive>(0, memory1.Size, *reader);
    // Both walk the same chain in one go: the whole-memory view proves its end for the two.
    store->ProveEnd = true;
    {
        // Both scans share what the first one fetched; afterwards every read goes to the device,
        // which may change its memory on its own (a defragmentation) at any time.
        TCachingScope caching(*reader);
        // Map is set before the loads. A load that throws therefore leaves the map in place while
        // the views stay empty, since Clear reset them above.
        Map = ReadMemoryMap(*reader, ListedInspectionArchive);
        programs->Load();
        store->Load();
    }
    // Members are set only after both loads succeed. A throw destroys the locals, and Loaded stays
    // false.
    Reader = std::move(reader);
    ProgramView = std::move(programs);
    StoreView = std::move(store);
}

void TProgramList::Clear() {
    Map = TMemoryMap();
    // The views are dropped before Reader, which they read through.
    ProgramView.reset();
    StoreView.reset();
    Reader.reset();
}

const std::string& TProgramList::Column(int i, TProgramColumn column) const {
    if (!ProgramView || i < 0 || i >= ProgramView->Count())
        throw std::out_of_range("program number " + std::to_string(i));
    // at() also turns a column value outside the six into std::out_of_range.
    return ProgramView->Records[size_t(i)].Columns.at(size_t(column)).Text;
}

const std::string& TProgramList::ProgramName(int i, TLanguageId language) const {
    // Any language other than Russian gets the English name.
    return Column(i, language == TLanguageId::Russian ? ColRussianName : ColEnglishName);
}

TProgramHeader TProgramList::ReadProgramHeader(int i) {
    if (!ProgramView || i < 0 || i >= ProgramView->Count())
        throw std::out_of_range("program number " + std::to_string(i));
    uint8_t head[TProgramHeader::ByteSize] = {};
    // Unlike ListedHeader, this reads the device again, so it sees any change made since the
    // listing.
    ProgramView->ReadItem(i, HeaderItem, head, TProgramHeader::ByteSize);
    return TProgramHeader::FromBytes(head);
}

TProgramHeader TProgramList::ListedHeader(int i) const {
    if (!ProgramView || i < 0 || i >= ProgramView->Count())
        throw std::out_of_range("program number " + std::to_string(i));
    const TStreamVec& kept = ProgramView->Records[size_t(i)].Content.Bytes;
    uint8_t head[TProgramHeader::ByteSize] = {};
    // Kept bytes shorter than a header leave the rest zero: 10 kept bytes give a header whose
    // bytes from 10 on are 0.
    std::copy_n(kept.begin(), std::min(kept.size(), sizeof head), head);
    return TProgramHeader::FromBytes(head);
}

TSpaceFigures TProgramList::Space() const {
    TSpaceFigures s;
    // With no store view all figures are 0, and Percent then gives -1.
    if (!StoreView)
        return s;
    s.Capacity = StoreView->Capacity();
    s.Occupied = StoreView->LiveBytes;
    s.Free = StoreView->FreeSpace();
    s.Tail = StoreView->TailSpace();
    return s;
}
