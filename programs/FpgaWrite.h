#pragma once
// The FPGA configuration written to the detector: one FPGA image record, made from a bitstream or
// taken ready from a file, replaces the FPGA image record that memory 1 holds. The old record is
// saved to a backup file before it is flagged removed, the new one goes through the chain writer
// (read back, linked last), and the detector is told to take its system up anew.
#include "ByteVec.h"
#include "Installer.h"

#include <cstdint>
#include <string>

class TArchive;

// Index in store of the detector's FPGA slot: the first live record whose item 0 has Kind 2 (FPGA
// image) and ProgramId 1. The records of the system program's archives and further records share
// that ProgramId but are never the slot. -1 when memory 1 holds no FPGA image.
int FindFpgaSlot(TArchive& store);

enum class TFpgaOutcome {
    Written,  // the record is in memory 1 and CmdSystemUpdated went out
    Abandoned // nothing written; the user was told why
};

// The write inside an exchange the caller opened: space (the slot's bytes count as free), the
// defragmentation question when the tail is short, the slot backed up and removed, the record
// written and CmdSystemUpdated sent. Without a slot (a write cut off after the old image went, or
// a detector that never had one) the record is written as a new one once the user agrees
// (IDS_FpgaWriteNew). The journal stays after any failure until a write completes. Throws on a device or
// backup error; then the records it wrote are taken back, CmdProgramsChanged goes out when memory 1 changed,
// and the user is told where the backup of the old record is. Without a read program list it throws
// TKestaError (IDS_NoProgramList) before anything is sent.
TFpgaOutcome WriteFpgaRecord(TInstallEnv& env, TByteVec record, const std::string& path);

// The operation as the production page and kestactl run it. The file becomes a record before
// anything is sent: a ".rbf" is converted (and saved beside it as ".arc"), any other file is a
// ready record that must hold a whole record with items 0 and 1. Then CmdBeginExchange and the
// write. After a completed write the detector restarts its system, so no CmdEndExchange follows;
// an operation that stops early, or fails, ends the exchange. True when written.
bool RunFpgaWrite(TInstallEnv& env, const std::string& path, uint16_t version);
