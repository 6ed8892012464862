#pragma once
// Reading an older workstation's Paradox table of inspection results from its bytes: the .DB file
// and the .MB blob file beside it, which holds the C-scans too large for their field. Nothing here
// touches a database, so a damaged table is refused before anything is written. Every refusal
// names the file at fault and says that nothing was imported.
#include "Message.h"
#include "ResultsTable.h"

#include <QByteArray>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

struct TParadoxFiles {
    std::string DbName; // for messages
    QByteArray Db;
    std::string MbName;           // where the blob file is, or would be
    std::optional<QByteArray> Mb; // absent when there is no blob file beside the table
};

struct TParadoxRows {
    std::vector<TResultRow> Rows; // in the table's own order, texts decoded by its code page
    std::vector<TMessage> Warnings;
};

// The rows of a table. Throws TKestaError when the file is not a table of inspection results,
// is cut short or damaged, its header's row count disagrees with its data blocks, its code page
// cannot be decoded, the blob file is missing, or no row's C-scan can be read. A row whose C-scan
// alone cannot be read is left out and named in a warning.
TParadoxRows ReadParadoxRows(const TParadoxFiles& files);

// The file opened for reading only ("rb"), so a write-protected table or a read-only mount can
// be imported; null, errno set, when it cannot be opened.
std::FILE* OpenForReading(const std::string& path);

// path and its blob file (.MB or .mb beside it), read whole. Throws TKestaError naming the file
// that cannot be read.
TParadoxFiles LoadParadoxFiles(const std::string& path);
