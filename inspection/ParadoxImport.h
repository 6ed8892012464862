#pragma once
// Results an older workstation kept in Paradox tables (Impedance2.DB, EddyCurrent2.DB, C-scans in
// the table's .MB blob file beside it): the rows a results table does not hold yet are appended,
// conclusions and images kept. The files are read whole, and only read, before anything is
// written, so a file that is refused leaves the table as it was.
#include "Message.h"
#include "ResultsTable.h"

#include <cstdint>
#include <string>
#include <vector>

struct TParadoxImport {
    int64_t Read = 0;  // rows in the file
    int64_t Added = 0; // records that were not in the table yet
    std::vector<TMessage>
        Warnings; // shown with the summary: texts read by a guessed code page, rows merged or left out
};

// A table that cannot be read whole throws TKestaError (ParadoxTable.h says when) and nothing is
// imported. Rows that share an ID are one record (older systems stored a long-named record again
// at every synchronisation): it is imported once, with the last conclusion that is not "_". A row
// without an ID is keyed the way synchronisation keys a record, from its device number, date and
// name; one without a date and a name as well cannot be told from others and is left out.
TParadoxImport ImportParadoxTable(const std::string& path, TResultsTable& table);
