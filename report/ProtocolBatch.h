#pragma once
// Many protocols as one document: one page per result row, each painted by the protocol painter,
// for a PDF file, a printer or the preview alike. Rows are read from their table one at a time as
// their page is drawn, so what is held does not grow with the number of pages; only the rows'
// places (their Seq) are listed beforehand. QtGui only: the window and kestactl both run it.
#include "ProtocolReport.h"
#include "ResultsFilter.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QPagedPaintDevice;
class TResultsTable;

// Row Numbers as a user lists them: "1,5,9-20". Numbers run from 1 to 999999 (the Number
// column's six digits); overlapping items are one selection.
struct TRowNumbers {
    struct TRange {
        int64_t First, Last;
    };
    std::vector<TRange> Ranges; // as given, each First <= Last
    bool Contains(int64_t number) const;
};
// False with why for an empty list, an item that is not a number or a range of numbers, a 0, a
// range that runs backwards or a number past the Number column's size.
bool ParseRowNumbers(const QString& text, TRowNumbers& numbers, QString& why);

// The Seq of every row the filter lets through, in the sort's order.
std::vector<int64_t> FoundRowSeqs(TResultsTable& table, const TResultsFilter& filter,
                                  const TResultsSort& sort);
// The Seq of the rows whose Number is listed, in the sort's order. False with why when a number
// given alone is no row of the table, or a range holds none.
bool ListedRowSeqs(TResultsTable& table, const TRowNumbers& numbers, const TResultsSort& sort,
                   std::vector<int64_t>& seqs, QString& why);

enum class TBatchEnd { Done, Cancelled };

class TProtocolBatch {
public:
    // Called before each page (done pages of total) and once more when all are drawn; false asks
    // to stop. Runs the window's events in the window, so Cancel can be pressed.
    using TStepFn = std::function<bool(int64_t done, int64_t total)>;

    TProtocolBatch(TResultsTable& table, TProtocolProgram program, std::vector<int64_t> seqs,
                   QDateTime printed = QDateTime::currentDateTime())
        : Table(table), Program(program), Seqs(std::move(seqs)), Printed(std::move(printed)) {}

    int64_t Count() const { return int64_t(Seqs.size()); }

    // The laboratory's footer and the inspector every page carries, as ApplyLaboratory fills
    // them: read once for the batch, not once per page.
    TProtocolData Laboratory;

    // Gives the device the protocol's page and paints one page per row on it. Throws TKestaError
    // when the table cannot be read or a row has gone from it since the rows were listed.
    TBatchEnd Paint(QPagedPaintDevice& device, const TStepFn& step);
    // Writes every page to a temporary file beside path, which replaces path only when all pages
    // are written: a cancelled or failed run leaves no partial document and an older file at path
    // as it was. Throws TKestaError (IDS_PdfSaveError) when the file cannot be written.
    TBatchEnd WritePdf(const QString& path, const TStepFn& step);

private:
    TResultsTable& Table;
    TProtocolProgram Program;
    std::vector<int64_t> Seqs;
    QDateTime Printed;
};
