#pragma once
// Copies the inspection results of the attached detector into the results tables: for every
// installed program the workstation has a definition for, each archive is located, read whole in
// one chunked transfer, walked in memory, and every record its table does not hold yet is
// appended; the rows are then numbered afresh. Each archive goes into its table in one
// transaction, so an interruption leaves a table as it was before that archive or complete.
#include "ArcDefs.h"
#include "Archive.h"
#include "Prompter.h"
#include "ResultsDatabase.h"
#include "UsbConnection.h"

#include <cstdint>
#include <string>
#include <vector>

// A record that could not be decoded (an item that cannot be walked or unpacked) and was left
// out; the rest of its archive went in.
struct TSkippedRecord {
    int Position = 0;     // its place among the archive's records, from 1
    std::string DateTime; // when its item 0 is readable
    std::string Name;     // UTF-8, when its name item is readable
    bool HasDateTime = false;
    bool HasName = false;
    std::string Reason; // what is wrong with it, technical detail
};

struct TSyncTable {
    std::string Table;
    std::string Program; // the definition's name, "EddyCurrent"
    int Archive = 0;     // the archive's number within the program
    int64_t Added = 0;
    int64_t Rows = 0;
    std::vector<TSkippedRecord> SkippedRecords;
    // The archive was not synchronised at all (its table cannot be written, or its record chain
    // is broken); Problem says why and also went to the prompter.
    bool Skipped = false;
    TMessage Problem;
};

struct TSyncEnv {
    TUSBConnection& Usb;
    // The program records of memory 1, as loaded when the detector was attached.
    TArchive& ProgramView;
    std::vector<TArcDefs>& Defs;
    TResultsDatabase& Db;
    uint32_t DeviceSerial;
    uint32_t Memory1Size;
    TPrompter& Prompter;
};

// "Impedance2": the definition's name and the archive's number.
QString InspectionTableName(const TArcDefs& defs, int archive);
// Opens (creating or bringing up to date) the table of every archive of every definition.
void OpenInspectionTables(TResultsDatabase& db, const std::vector<TArcDefs>& defs);

// The user command: opens the exchange, asks IDS_NeedSyncData, runs the job in the archive
// loading window and closes the exchange on every path. False when the user declined.
bool RunArchiveSync(TSyncEnv& env, std::vector<TSyncTable>& done);
// The job: every program record in list order; the total bar moves after each, known or not. An
// archive whose table cannot be written or whose chain is broken is reported and left out; the
// others go on.
std::vector<TSyncTable> SyncArchives(TSyncEnv& env);
// One fetched archive into its table, in one transaction. decoder null: DecodeFlawRecord. A record
// that cannot be decoded is left out and listed in SkippedRecords; the others go in.
TSyncTable SyncArchiveTable(TResultsTable& table, TArchive& store, TRecordDecoder decoder, uint32_t serial);
