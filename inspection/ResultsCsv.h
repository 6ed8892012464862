#pragma once
// The rows of a results table as a CSV file that spreadsheets and scripts read: UTF-8, fields
// quoted as RFC 4180 asks (CRLF between records), a header row with the table's column names, then
// the conclusion whole with its writer and time (UTC, as stored), then ImageSize and ImageSHA256
// standing for the C-scan, whose bytes mean nothing in a spreadsheet. Numbers are written without
// any locale's separators, DateTime as stored.
#include "ResultsTable.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// The header row's names, in order.
const QStringList& ResultsCsvColumns();
// One field as it goes into the file: quoted when it holds a quote, a comma, CR or LF.
QString CsvField(const QString& text);

// Writes the rows the filter lets through, in the sort's order, into a temporary file beside path
// that replaces path only once it is complete; returns how many rows were written. Throws
// TKestaError (IDS_FileWriteFailed, or the database's own) with path left as it was. going, when
// given, hears the rows written so far now and then; its false stops the export, path is left as
// it was, and -1 is returned.
int64_t WriteResultsCsv(TResultsTable& table, const TResultsFilter& filter, const TResultsSort& sort,
                        const QString& path, const std::function<bool(int64_t rows)>& going = {});
