/*
 * Chooses the result rows for a batch of protocols and paints them. ParseRowNumbers turns a typed
 * list into ranges; ListedRowSeqs, or FoundRowSeqs for a filter, turns those into row Seqs in sort
 * order. TProtocolBatch::Paint then reads each Seq's row alone and paints one protocol page for
 * it. WritePdf runs Paint through a QSaveFile, so the PDF is committed only after every page is
 * drawn and the painter has ended; a cancel or a thrown error discards the temporary file.
 */
#include "ProtocolBatch.h"

#include "Error.h"
#include "ResultsTable.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>

namespace {

constexpr int64_t LargestNumber = 999999; // six digits: the Number column's size

// A whole number of at most the column's digits; false for anything else, signs and blanks included.
bool ReadNumber(const QString& text, int64_t& number) {
    // Seven digits are let through so that 1000000 reaches the range check and gets its message; a
    // longer text is refused before toLongLong.
    if (text.isEmpty() || text.size() > 7)
        return false;
    // Digits only, so "+5", "-3" and an inner space all fail.
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    number = text.toLongLong();
    return true;
}

// A row's Number as the table holds it; -1 when it is not a plain number (an imported row's).
int64_t NumberOf(const TResultRow& row) {
    int64_t n = -1;
    // An unreadable Number gives -1, which no range matches, because ranges start at 1.
    return ReadNumber(row.Number.trimmed(), n) ? n : -1;
}

} // namespace

bool TRowNumbers::Contains(int64_t number) const {
    return std::any_of(Ranges.begin(), Ranges.end(),
                       [number](const TRange& r) { return number >= r.First && number <= r.Last; });
}

bool ParseRowNumbers(const QString& text, TRowNumbers& numbers, QString& why) {
    numbers = TRowNumbers();
    if (text.trimmed().isEmpty()) {
        why = "no rows are listed";
        return false;
    }
    for (const QString& raw : text.split(u',')) {
        const QString item = raw.trimmed();
        if (item.isEmpty()) {
            why = "an empty item in \"" + text + "\"";
            return false;
        }
        // The first dash splits the item: "9-20" gives 9 and 20; with no dash both ends are the
        // item itself. "5-" or "9-20-3" leave an end that ReadNumber refuses.
        const qsizetype dash = item.indexOf(u'-');
        const QString first = (dash < 0 ? item : item.left(dash)).trimmed();
        const QString last = (dash < 0 ? item : item.mid(dash + 1)).trimmed();
        TRowNumbers::TRange range{};
        if (!ReadNumber(first, range.First) || !ReadNumber(last, range.Last)) {
            why = "\"" + item + "\" is not a row number or a range such as 9-20";
            return false;
        }
        if (range.First == 0 || range.Last == 0) {
            why = "\"" + item + "\": rows are numbered from 1";
            return false;
        }
        if (range.First > LargestNumber || range.Last > LargestNumber) {
            why = "\"" + item + "\": row numbers go up to " + QString::number(LargestNumber);
            return false;
        }
        if (range.Last < range.First) {
            why = "\"" + item + "\" runs backwards";
            return false;
        }
        numbers.Ranges.push_back(range);
    }
    return true;
}

std::vector<int64_t> FoundRowSeqs(TResultsTable& table, const TResultsFilter& filter,
                                  const TResultsSort& sort) {
    std::vector<int64_t> seqs;
    table.VisitRows(filter, sort, false, [&seqs](const TResultRow& r) { seqs.push_back(r.Seq); });
    return seqs;
}

bool ListedRowSeqs(TResultsTable& table, const TRowNumbers& numbers, const TResultsSort& sort,
                   std::vector<int64_t>& seqs, QString& why) {
    seqs.clear();
    std::vector<bool> met(numbers.Ranges.size(), false);
    // An empty filter visits every row, in the sort's order.
    table.VisitRows(TResultsFilter(), sort, false, [&](const TResultRow& r) {
        const int64_t n = NumberOf(r);
        bool listed = false;
        // A row inside several overlapping ranges marks each of them and is listed only once.
        for (size_t i = 0; i < numbers.Ranges.size(); ++i)
            if (n >= numbers.Ranges[i].First && n <= numbers.Ranges[i].Last) {
                met[i] = true;
                listed = true;
            }
        if (listed)
            seqs.push_back(r.Seq);
    });
    for (size_t i = 0; i < numbers.Ranges.size(); ++i) {
        if (met[i])
            continue;
        const TRowNumbers::TRange& r = numbers.Ranges[i];
        why = "the table " + table.Name() + " has no row " +
              (r.First == r.Last ? QString::number(r.First)
                                 : "numbered " + QString::number(r.First) + " to " + QString::number(r.Last));
        // On failure no Seqs are returned, only why for the first unmet item.
        seqs.clear();
        return false;
    }
    return true;
}

TBatchEnd TProtocolBatch::Paint(QPagedPaintDevice& device, const TStepFn& step) {
    device.setPageLayout(ProtocolPageLayout());
    QPainter painter;
    if (!painter.begin(&device))
        throw TKestaError(TMessage("IDS_NoPrinter"));
    const int64_t total = Count();
    for (int64_t i = 0; i < total; ++i) {
        // Asked before each page with the count of pages already done; a refusal ends the painter
        // and returns without throwing.
        if (step && !step(i, total)) {
            painter.end();
            return TBatchEnd::Cancelled;
        }
        // One row with its cells at a time: the page is drawn and the row let go before the next.
        TResultsFilter one;
        // Only the Seq is filtered on, so the visit yields this row or nothing.
        one.Seq = Seqs[size_t(i)];
        bool found = false;
        Table.VisitRows(one, TResultsSort(), true, [&](const TResultRow& row) {
            found = true;
            // The painter's begin already gave the first page; each later row needs a new one.
            if (i > 0)
                device.newPage();
            TProtocolData data = MakeProtocol(Program, row, Printed);
            data.Organisation = Laboratory.Organisation;
            data.Address = Laboratory.Address;
            data.Logo = Laboratory.Logo;
            data.Inspector = Laboratory.Inspector;
            PaintProtocol(data, painter);
        });
        // The row was removed after the Seqs were listed.
        if (!found) {
            painter.end();
            throw TKestaError(TMessage("IDS_ProtocolRowGone", {Table.Name().toStdString()}));
        }
    }
    // End fails when the device could not finish the document.
    if (!painter.end())
        throw TKestaError(TMessage("IDS_NoPrinter"));
    // A final call with done equal to total can still cancel, which makes WritePdf discard the
    // finished file.
    if (step && !step(total, total))
        return TBatchEnd::Cancelled;
    return TBatchEnd::Done;
}

TBatchEnd TProtocolBatch::WritePdf(const QString& path, const TStepFn& step) {
    auto failed = [&path](const QString& why) {
        return TKestaError(TMessage("IDS_PdfSaveError", {path.toStdString(), why.toStdString()}));
    };
    // The pages go to a temporary file in the same folder and replace path in one rename.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw failed(file.errorString());
    TBatchEnd end = TBatchEnd::Cancelled;
    {
        QPdfWriter writer(&file);
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("kesta-awp"));
        writer.setTitle(MakeProtocolTitle(Program));
        try {
            end = Paint(writer, step);
        } catch (const TKestaError& e) {
            file.cancelWriting();
            // The painter could not finish the document: the file's own error says why.
            if (e.Message.Id == "IDS_NoPrinter")
                throw failed(file.errorString());
            throw;
        }
    }
    if (end == TBatchEnd::Cancelled) {
        file.cancelWriting();
        return end;
    }
    // Only here does the temporary file replace whatever was at path.
    if (!file.commit())
        throw failed(file.errorString());
    return TBatchEnd::Done;
}
