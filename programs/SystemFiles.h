#pragma once
// File work around the system software that needs no detector: the FPGA image record made from a
// bitstream, the choice between a bitstream and a ready record, and the loader taken out of a
// system package.
#include "ByteVec.h"
#include "Prompter.h"

#include <cstdint>
#include <string>

// The FPGA image record for a bitstream: item 0 an archive header (Kind 2, ProgramId 1, the
// version), item 1 the whole bitstream compressed.
TByteVec MakeFpgaRecord(const TByteVec& bitstream, uint16_t version);

// Reads the bitstream, builds its record and saves it to arcPath (beside the bitstream with the
// extension ".arc" when arcPath is empty; an existing file is replaced). An unreadable bitstream
// throws TKestaError (IDS_FileNotFound) and an unwritable record file IDS_FileWriteFailed; in
// neither case is a record file left behind.
TByteVec BuildFpgaRecord(const std::string& bitstreamPath, uint16_t version, std::string arcPath = {});

// True when the file is a bitstream to convert: its extension is exactly ".rbf". Every other
// file, ".RBF" included, is a ready record.
bool IsFpgaBitstream(const std::string& path);

// The record an FPGA file stands for: built from a bitstream (and saved beside it), or the ready
// record's bytes. A ready record with a Length below 8 or beyond the file, or without items 0
// and 1, throws TKestaError (IDS_InvalidPackage), so nothing is sent for it.
// A bitstream in a folder that cannot be written (a read-only medium, another user's folder) has
// its record saved into fallbackFolder instead (IDS_FpgaCopyElsewhere), or, when that fails too,
// the write goes on without a copy (IDS_FpgaCopyNotSaved): the copy is for later use, the
// record itself is in memory. Without a prompter to tell, an unsaved copy throws as
// BuildFpgaRecord does.
TByteVec LoadFpgaFile(const std::string& path, uint16_t version, const std::string& fallbackFolder = {},
                      TPrompter* prompter = nullptr);

// The data of item 1 (the loader) of the record at offset 0 of a system package, inflated when
// compressed; empty when the record has no item 1. The package is not validated otherwise. An
// unreadable file throws TKestaError (IDS_FileNotFound); a record that cannot be walked (a cut
// or damaged file) IDS_InvalidPackageFile.
TByteVec ExtractLoader(const std::string& packagePath);

// Writes bytes to path through a temporary file renamed into place, so a failed write leaves no
// partial file and an older file at path untouched. False when it could not be written.
[[nodiscard]] bool SaveFileWhole(const TByteVec& bytes, const std::string& path);

// Where the loader's data will lie in memory 0 once the system program record r0 is written at
// systemRecordAddress: the address of item 1's data less 10, the form the detector's boot code
// expects. A record without item 1 throws TKestaError (IDS_InvalidPackage).
uint32_t LoaderDataAddress(const TByteVec& r0, uint32_t systemRecordAddress);
