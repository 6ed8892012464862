/*
 * Reads an archive record's items through TArchive to build the four summary texts, the record
 * key, a partial label for damaged records and the full row data. ReadFlawRecord calls
 * DecodeFlawRecord first, so a damaged record throws before its geometry and image are read.
 */
#include "FlawRecord.h"

#include "FlawHeader.h"
#include "Items.h"

#include <cstdio>

std::string FormatNumber5(int64_t value) {
    // Integer conversions are the same in every C locale.
    char buf[32];
    // %05lld pads to five characters: 42 gives "00042", -7 gives "-0007", and 123456 stays whole.
    std::snprintf(buf, sizeof buf, "%05lld", static_cast<long long>(value));
    return buf;
}

std::string MakeRecordKey(uint32_t serial, const std::string& dateTime, const std::string& name) {
    return FormatNumber5(serial) + "_" + dateTime + "_" + name;
}

void DecodeFlawRecord(TArchive& store, uint32_t index, std::vector<std::string>& texts) {
    uint8_t head[TInspectionHeader::ByteSize] = {};
    store.ReadItem(int(index), ItemInspectionHeader, head, sizeof head);
    TInspectionHeader h = TInspectionHeader::FromBytes(head);
    // at() throws std::out_of_range for an index past the records, which is not a TKestaError.
    int32_t record = store.Records.at(index).Address;

    std::string name, probe;
    ReadItemText(store.Source, record, ItemRecordName, name);
    ReadItemText(store.Source, record, ItemProbeName, probe);
    // The text ends at its first NUL.
    name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
    probe.resize(probe.find('\0') == std::string::npos ? probe.size() : probe.find('\0'));

    texts.push_back(h.Stamp.Text());
    texts.push_back(name);
    texts.push_back(probe + ", " + FormatNumber5(h.ProbeNumber));
    texts.push_back(FormatNumber5(h.SliderNumber));
}

bool IsCorruptData(const TKestaError& e) {
    // A TDeviceError with the same Id is a failed transfer, not damaged bytes, so it does not
    // count.
    return e.Message.Id == "IDS_CorruptChain" && !dynamic_cast<const TDeviceError*>(&e);
}

TFlawRecordLabel ReadFlawRecordLabel(TArchive& store, uint32_t index) {
    TFlawRecordLabel label;
    // Each part on its own: a damaged name item still leaves the date to show, and the other way round.
    try {
        uint8_t head[TInspectionHeader::ByteSize] = {};
        if (store.ReadItem(int(index), ItemInspectionHeader, head, sizeof head) >= 0) {
            label.DateTime = TInspectionHeader::FromBytes(head).Stamp.Text();
            label.HasDateTime = true;
        }
    } catch (const TKestaError& e) {
        // Other errors propagate; only damaged data is absorbed, so the name can still be tried.
        if (!IsCorruptData(e))
            throw;
    }
    try {
        std::string name;
        if (ReadItemText(store.Source, store.Records.at(index).Address, ItemRecordName, name) >= 0) {
            // substr with npos keeps the whole text when it holds no NUL.
            label.Name = name.substr(0, name.find('\0'));
            label.HasName = true;
        }
    } catch (const TKestaError& e) {
        if (!IsCorruptData(e))
            throw;
    }
    return label;
}

TFlawRecord ReadFlawRecord(TArchive& store, uint32_t index) {
    TFlawRecord r;
    DecodeFlawRecord(store, index, r.Texts);
    uint8_t geometry[TCscanGeometry::ByteSize] = {};
    store.ReadItem(int(index), ItemCscanGeometry, geometry, sizeof geometry);
    r.Geometry = TCscanGeometry::FromBytes(geometry);
    // A negative result means item 6 is absent; the image is emptied so no partial bytes remain.
    if (store.ReadItemBytes(int(index), ItemCscanImage, r.Image) < 0)
        r.Image.clear();
    return r;
}
