#pragma once
// Inspection records: the items the workstation reads, the four summary texts, and everything a
// results row is made of. Texts stay Windows-1251 bytes here; the database decodes them.
#include "Archive.h"
#include "ByteVec.h"
#include "CscanGeometry.h"
#include "Error.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int16_t ItemInspectionHeader = 0;
constexpr int16_t ItemCscanGeometry = 1;
constexpr int16_t ItemRecordName = 2;
constexpr int16_t ItemCscanImage = 6;
constexpr int16_t ItemProbeName = 13;

// Summary text indexes.
enum TFlawText { FlawDateTime, FlawName, FlawProbe, FlawSlider };

// Appends, in order: the inspection date-time "dd.mm.yyyy hh:mm:ss", the record name, the probe
// text "%s, %05d" and the slider text "%05d". A missing item 0 reads as a zero header. A damaged
// record throws TKestaError (IDS_CorruptChain).
void DecodeFlawRecord(TArchive& store, uint32_t index, std::vector<std::string>& texts);

// "%05d", negative numbers with their sign, longer numbers whole.
std::string FormatNumber5(int64_t value);
// "%05d_%s_%s": the device serial number, the date-time text and the record name.
std::string MakeRecordKey(uint32_t serial, const std::string& dateTime, const std::string& name);

// What can still be read of a record that cannot be decoded whole, to name it to the user: the
// inspection date-time (item 0) and the record name (item 2), each only when its item is there and
// readable.
struct TFlawRecordLabel {
    std::string DateTime;
    std::string Name; // Windows-1251
    bool HasDateTime = false;
    bool HasName = false;
};
TFlawRecordLabel ReadFlawRecordLabel(TArchive& store, uint32_t index);
// Damaged bytes in a memory image (a chain or an item that cannot be walked or unpacked), as
// opposed to a failed transfer or any other error.
bool IsCorruptData(const TKestaError& e);

struct TFlawRecord {
    std::vector<std::string> Texts; // the four summary texts
    TCscanGeometry Geometry;        // zero without item 1
    TByteVec Image;                 // empty without item 6
};

// Everything a results row needs from record index of the store.
TFlawRecord ReadFlawRecord(TArchive& store, uint32_t index);
