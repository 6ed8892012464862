/*
 * Builds synthetic inspection records and places them in a simulated detector's archive.
 * SimGeneratedInspections makes repeatable TSimInspection values, SimCscan draws each one's C-scan
 * grid, SimInspectionRecord packs the fields and grid into one record through TSimRecordWriter,
 * and SimInspectionChain joins records end to end. SimFillArchive then walks memory 1 for the
 * matching live archive record and copies such a chain into its area item.
 */
#include "SimFlawRecords.h"

#include "Cp1251.h"
#include "SimChain.h"
#include "SimRecordWriter.h"

#include <algorithm>
#include <cstdio>

namespace {

// Converts to Windows-1251 and appends one NUL, so every text item ends with a single zero byte.
TSimBytes Text(const std::string& utf8) {
    std::string raw = EncodeCp1251(utf8);
    TSimBytes b(raw.begin(), raw.end());
    b.push_back(0);
    return b;
}

} // namespace

TSimBytes SimCscan(const TSimInspection& in) {
    // Negative sizes count as zero, which gives an empty grid instead of a huge size_t allocation.
    const int width = std::max(in.Width, 0), height = std::max(in.Height, 0);
    TSimBytes cells(size_t(width) * size_t(height), 0);
    // Flaws need room around them; smaller scans stay clean.
    if (width <= 12 || height <= 10)
        return cells;
    for (int d = 0; d < in.Defects; ++d) {
        // Centres stay 6 cells from the left and right edges and 5 from the top and bottom. With a
        // radius of at most 4, every cell drawn lies inside the grid, so no bounds check is
        // needed; for width 48, cx runs from 6 to 41.
        int cx = 6 + (d * 17 + in.Probe * 5) % (width - 12),
            cy = 5 + (d * 11 + in.Slider * 3) % (height - 10);
        // The radius cycles through 2, 3 and 4 with the defect index and the probe number.
        int r = 2 + (d + in.Probe) % 3;
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x) {
                int dist = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                // Cells within the radius get 1, and those within half of it (dist * 4 <= r²) get
                // 2. For r = 2, dist 0..1 is core and 2..4 is ring.
                if (dist <= r * r)
                    cells[size_t(y * width + x)] = dist * 4 <= r * r ? 2 : 1;
            }
    }
    return cells;
}

TSimBytes SimInspectionRecord(const TSimInspection& in) {
    TSimRecordWriter w(0);
    TSimBytes header(16, 0);
    // Header bytes 4..7 stay zero.
    SimPut32(header, 0, in.Stamp.Value);
    SimPut32(header, 8, uint32_t(in.Probe));
    SimPut32(header, 12, uint32_t(in.Slider));
    w.Item(0, header);
    TSimBytes geometry(6);
    SimPut16(geometry, 0, uint16_t(in.Width));
    SimPut16(geometry, 2, uint16_t(in.Height));
    SimPut16(geometry, 4, uint16_t(in.Step));
    w.Item(1, geometry);
    w.Item(2, Text(in.Name));
    w.Item(13, Text(in.ProbeName));
    // Item returns an offset past the record and item headers, so it is never 0, and 0 here means
    // no broken item.
    uint32_t brokenAt = 0;
    if (in.BrokenImage) {
        TSimBytes cells = SimCscan(in);
        TSimBytes data(4);
        // The length word gives the cells' size, where CompressedItem would give the unpacked
        // size.
        SimPut32(data, 0, uint32_t(cells.size()));
        // The plain cells stand where the zlib stream belongs: 0x00 starts no zlib header.
        data.insert(data.end(), cells.begin(), cells.end());
        brokenAt = w.Item(6, data);
    } else if (in.CompressImage) {
        w.CompressedItem(6, SimCscan(in));
    } else {
        w.Item(6, SimCscan(in));
    }
    TSimBytes record = w.Finish();
    // brokenAt - 2 is the item's flag word (data offset - 8 + 6). It is set to the value
    // CompressedItem writes, so the plain cells read as a stream. cells[0] is always 0 because no
    // flaw reaches column 0.
    if (brokenAt)
        SimPut16(record, brokenAt - 2, 0x0007);
    return record;
}

TSimBytes SimInspectionChain(const std::vector<TSimInspection>& records) {
    TSimBytes chain;
    for (const TSimInspection& in : records) {
        TSimBytes r = SimInspectionRecord(in);
        chain.insert(chain.end(), r.begin(), r.end());
    }
    return chain;
}

std::vector<TSimInspection> SimGeneratedInspections(uint16_t programId, int count, int width, int height) {
    static const char* const impedanceParts[] = {"Обшивка крыла, панель", "Лонжерон", "Нервюра", "Панель"};
    static const char* const eddyParts[] = {"Лопатка", "Диск, ступица", "Вал", "Shaft"};
    static const char* const impedanceProbes[] = {"ИП-12", "ИП-8", "IP-20"};
    static const char* const eddyProbes[] = {"ВТП-5", "ВТП-7", "ECP-3"};
    // Program 33 takes the eddy-current lists; any other id takes the impedance ones.
    bool eddy = programId == 33;
    std::vector<TSimInspection> out;
    out.reserve(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        TSimInspection in;
        // 480 minutes per day, starting at 08:00, 28-day months and 12-month years. For i = 500:
        // day 1, minute 20, giving 2011-01-02 08:20:20 (500 * 7 % 60 = 20).
        int day = i / 480, minute = i % 480;
        in.Stamp = TPackedDateTime::Pack(2011 + day / 336, 1 + day / 28 % 12, 1 + day % 28, 8 + minute / 60,
                                         minute % 60, (i * 7) % 60);
        // The probe changes every 40 records and the slider every 15, so the slider takes values
        // 3..11.
        int probe = i / 40 % 3;
        in.Probe = (eddy ? 5000 : 1200) + probe * 7;
        in.Slider = 3 + (i / 15) % 9;
        in.ProbeName = eddy ? eddyProbes[probe] : impedanceProbes[probe];
        in.Name = std::string(eddy ? eddyParts[i % 4] : impedanceParts[i % 4]) + " " + std::to_string(i + 1);
        in.Defects = i % 5;
        in.Width = width;
        in.Height = height;
        in.Step = 1 + i % 3;
        in.CompressImage = i % 2 == 1;
        out.push_back(in);
    }
    return out;
}

bool SimFillArchive(TSimDevice& device, uint16_t programId, uint32_t archiveNumber, const TSimBytes& chain,
                    std::string& error) {
    TSimBytes& memory = device.Memory[1];
    // Walks the whole of memory 1 from address 0.
    TSimChain walk = SimWalkChain(memory, 0, uint32_t(memory.size()));
    for (const TSimRecord& r : walk.Records) {
        TSimItem area;
        if (!r.Live() || r.Kind != 1 || r.ProgramId != programId || r.ArchiveNumber != archiveNumber ||
            !SimFindItem(memory, r, 1, area))
            continue;
        // Skips the 8-byte item header that TSimRecordWriter writes (length, id, flags), so start
        // and length cover only the item's data.
        uint32_t start = r.Address + area.Offset + 8, length = area.Length - 8;
        // Four bytes past the chain are reserved for the end mark.
        if (chain.size() + 4 > length) {
            error = "the archive area of " + std::to_string(length) + " bytes cannot hold " +
                    std::to_string(chain.size()) + " bytes of records";
            return false;
        }
        // The whole area is erased first, so no old records survive past the new chain, and the
        // reserved four bytes stay 0xFF.
        std::fill(memory.begin() + start, memory.begin() + start + length, 0xFF);
        std::copy(chain.begin(), chain.end(), memory.begin() + start);
        // Only the first matching record is filled.
        return true;
    }
    error = "the detector has no archive " + std::to_string(archiveNumber) + " of program " +
            std::to_string(programId);
    return false;
}
