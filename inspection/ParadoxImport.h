#pragma once
// Results an older workstation kept in Paradox tables (Impedance2.DB, EddyCurrent2.DB, C-scans in
// the table's .MB blob file beside it): the rows a results table does not hold yet are appended,
// conclusions and images kept. The file is read whole before anything is written, so a file that
// is refused leaves the table as it was.
#include "ResultsTable.h"

#include <cstdint>
#include <string>

struct TParadoxImport {
    int64_t Read = 0;  // rows in the file
    int64_t Added = 0; // rows that were not in the table yet
};

// A file that is not a Paradox table, or whose columns are not the inspection layout (the twelve
// columns, or the first ten of them), throws TKestaError (IDS_ParadoxRefused) and nothing is
// imported. Texts are taken as Windows-1251.
TParadoxImport ImportParadoxTable(const std::string& path, TResultsTable& table);
