#pragma once
// Records about to be removed from memory 1 are first copied whole into a file, so an update or a
// removal that goes wrong never loses a program's settings or inspection archives. The file holds
// the records back to back as the device held them, ended by the end mark, so it can be written
// back at the tail as it is.
#include "ArcStream.h"
#include "ChainWriter.h"
#include "OperationJournal.h"
#include "Prompter.h"

#include <string>
#include <vector>

class TArchive;

// Reads records `indices` of store whole and writes them to folder/name (folder created when
// missing). The file is complete on disk before this returns; returns its path. Throws
// TKestaError (IDS_BackupFailed) when it cannot be written, TDeviceError when a read fails.
std::string SaveRecordBackup(TArchive& store, const std::vector<int>& indices, const std::string& folder,
                             const std::string& name, TPrompter& prompter);

// The records of a backup file as write streams. Throws TKestaError (IDS_InvalidBackup) for a
// file that is not a well-formed chain.
std::vector<TArcStream> LoadRecordBackup(const std::string& path);

// Appends the records of the backup that the writer's store does not hold live behind its last
// record; item shows each record's progress, the prompter's total bar the records done. When all
// are live the user is told (IDS_RestoreNothingMissing) and nothing is written. Throws, before
// writing anything, IDS_RestoreOtherVersion when another version of the backup's program is
// installed and IDS_NotEnaphArcSpace when the records do not fit at the tail. On a failure the caller takes
// back what the writer wrote. With a journal place, the restore is journalled from its first write to its
// end.
void RestoreRecordBackup(TChainWriter& writer, const std::string& path, TPrompter& prompter,
                         const TProgress& item = {}, const TJournalPlace& journal = {});

// "00042_20261212-153931_Impedance-v1.13.kbak": serial, the PC's time, program.
std::string BackupFileName(uint32_t serial, const std::string& program);
