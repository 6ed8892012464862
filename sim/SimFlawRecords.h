#pragma once
// Inspection records as the detector's flaw-detector programs write them into their archives:
// item 0 (time stamp, probe and slider numbers), item 1 (C-scan geometry), item 2 (name),
// item 13 (probe name) and item 6 (the C-scan, one byte per cell).
#include "PackedDateTime.h"
#include "SimDevice.h"

#include <cstdint>
#include <string>

struct TSimInspection {
    TPackedDateTime Stamp;
    int32_t Probe = 0;
    int32_t Slider = 0;
    std::string Name;      // UTF-8; stored as Windows-1251
    std::string ProbeName; // UTF-8; stored as Windows-1251
    int Defects = 0;       // marked areas in the C-scan
    int Width = 48;
    int Height = 32;
    int Step = 2;
    bool CompressImage = false;
    // The C-scan item is marked compressed but its data after the length word is no zlib stream,
    // as a damaged or half-written flash page leaves it; the record chain stays walkable.
    bool BrokenImage = false;
};

// A clean surface with flaws, each a ring of cells of kind 1 around a core of kind 2.
TSimBytes SimCscan(const TSimInspection& in);
TSimBytes SimInspectionRecord(const TSimInspection& in);
// Records back to back, without the end mark.
TSimBytes SimInspectionChain(const std::vector<TSimInspection>& records);
// count inspections of the given program, as a working day at the detector makes them: names,
// several probes and sliders, C-scans with shapes. The same arguments give the same records.
std::vector<TSimInspection> SimGeneratedInspections(uint16_t programId, int count, int width = 48,
                                                    int height = 32);

// Writes chain and the end mark at the start of the archive area of a live archive record of
// programId with archiveNumber, erasing the rest of the area. False, with the reason, when there
// is no such archive or the chain does not fit.
bool SimFillArchive(TSimDevice& device, uint16_t programId, uint32_t archiveNumber, const TSimBytes& chain,
                    std::string& error);
