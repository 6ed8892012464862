#pragma once
// Builds records in the device's layout for the presets: a record header, item 0 with the program
// header, then items, optionally padded to whole pages as the device holds installed programs.
#include "SimDevice.h"

#include <string>

void SimPut16(TSimBytes& m, size_t at, uint16_t v);
void SimPut32(TSimBytes& m, size_t at, uint32_t v);
// Two NUL-terminated names, Russian (Windows-1251 bytes) first.
TSimBytes SimNames(const std::string& russian, const std::string& english);

class TSimRecordWriter {
public:
    explicit TSimRecordWriter(uint32_t pageSize) : Page(pageSize) {}
    // Item 0 as a 34-byte program header.
    void Header(uint16_t kind, uint16_t programId, uint16_t version, uint32_t loadTime, uint32_t createTime,
                uint16_t archiveCount);
    // Item 0 as a 22-byte archive header.
    void ArchiveHeader(uint16_t kind, uint16_t programId, uint16_t version, uint32_t archiveNumber);
    // Appends an item; returns the offset of its data inside the record. With pad, the item's
    // data is stretched so the record ends on a page boundary.
    uint32_t Item(int16_t id, const TSimBytes& data, bool pad = false);
    // Appends an item stored compressed: the data's length, then its zlib stream.
    void CompressedItem(int16_t id, const TSimBytes& data);
    // An item running to the record's end, sized so the record takes length bytes in all; its
    // data is the chain given (inspection records back to back) followed by the end mark.
    uint32_t AreaItem(int16_t id, uint32_t recordLength, const TSimBytes& chain = {});
    TSimBytes Finish();
    size_t Size() const { return Bytes.size(); }

private:
    uint32_t Page;
    TSimBytes Bytes = TSimBytes(8, 0);
};

// Installs the demo programs and archives into memory 1. With damagedRecord the second
// eddy-current record's C-scan item cannot be unpacked.
bool ApplyDemoPrograms(TSimDevice& device, std::string& error, bool damagedRecord = false);
