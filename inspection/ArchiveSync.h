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

struct TSyncTable {
    std::string Table;
    int64_t Added = 0;
    int64_t Rows = 0;
    // The table could not be written; the reason went to the prompter.
    bool Skipped = false;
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
// The job: every program record in list order; the total bar moves after each, known or not.
std::vector<TSyncTable> SyncArchives(TSyncEnv& env);
// One fetched archive into its table, in one transaction. decoder null: DecodeFlawRecord.
TSyncTable SyncArchiveTable(TResultsTable& table, TArchive& store, TRecordDecoder decoder, uint32_t serial);
