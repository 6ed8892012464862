// kestactl cscan and report: a result row's C-scan picture and its inspection protocol, the same
// pixels and page the window shows and prints.
#include "CscanView.h"
#include "ProtocolBatch.h"
#include "ProtocolReport.h"
#include "ResultsFilterOptions.h"
#include "ResultsSession.h"
#include "TerminalPrompter.h"

#include <QFile>
#include <QSettings>

#include <csignal>
#include <iostream>

namespace {

// The row of --program and --row; null after printing why.
const TResultRow* FindRow(TCliContext& ctx, TResultsSession& results, const TArgs& input, const char* verb,
                          const char* usage, std::vector<TResultRow>& rows, std::string& output,
                          TProtocolProgram& program, int& code) {
    // TakeVerbArgs removes the options it takes from this copy, so anything still in args
    // afterwards is an argument the verb does not accept.
    TArgs args = input;
    std::string name, row, why;
    if (!TakeVerbArgs(args,
                      {{"--program", "NAME", &name, nullptr},
                       {"--row", "N", &row, nullptr},
                       {"-o", "FILE", &output, nullptr}},
                      why)) {
        code = ctx.Usage(why, usage);
        return nullptr;
    }
    // All three options are required, and no loose argument may remain.
    if (name.empty() || row.empty() || output.empty() || !args.empty()) {
        code = ctx.Usage(std::string(verb) + " takes --program, --row and -o", usage);
        return nullptr;
    }
    // The database is opened as a reader, because cscan and report only read rows.
    code = results.Open(ctx, true);
    if (code != ExitDone)
        return nullptr;
    TResultsTable* table = results.ProgramTable(ctx, name, usage, code);
    if (!table)
        return nullptr;
    // Any name other than "impedance" becomes EddyCurrent here, which is sound only because
    // ProgramTable has already refused every name other than impedance or eddy.
    program = name == "impedance" ? TProtocolProgram::Impedance : TProtocolProgram::EddyCurrent;
    // The rows are stored in the caller's vector, so the pointer returned below points into that
    // vector and stays valid only while it is left unchanged. Rows are matched by their Number as
    // text, so --row 7 matches only a Number that reads exactly "7".
    rows = table->Rows(true);
    for (const TResultRow& r : rows)
        if (r.Number.toStdString() == row)
            return &r;
    ctx.Error("the table " + table->Name().toStdString() + " has no row " + row);
    code = ExitFailed;
    return nullptr;
}

// The footer and the inspector of the protocol; a logo that cannot be read is said, and the
// protocol is written without it.
void ApplyLabSettings(TCliContext& ctx, const TResultsSession& results, TProtocolData& data) {
    // Without the window's settings file, nothing is applied to the protocol data.
    if (!QFile::exists(results.Paths.IniPath))
        return;
    QSettings ini(results.Paths.IniPath, QSettings::IniFormat);
    // A problem is printed but not returned, so the protocol is still written.
    TMessage problem = ApplyLaboratory(data, ini, results.Paths.ProgramDir);
    if (!problem.Id.empty())
        ctx.Error(TerminalText(problem));
}

} // namespace

int CscanVerb(TCliContext& ctx, const TArgs& args) {
    const char* usage = "cscan --program impedance|eddy --row N -o FILE.png";
    TResultsSession results;
    std::vector<TResultRow> rows;
    std::string output;
    TProtocolProgram program;
    int code = ExitDone;
    const TResultRow* row = FindRow(ctx, results, args, "cscan", usage, rows, output, program, code);
    if (!row)
        return code;
    TCscanView view;
    view.Load(row->Width, row->Height, row->Step, row->Image);
    QImage picture = view.Picture();
    // On a failed save, the partly written file is removed so that no broken PNG is left behind.
    if (!picture.save(QFile::decodeName(output.c_str()), "PNG")) {
        ctx.Error("cannot write the file " + output);
        QFile::remove(QFile::decodeName(output.c_str()));
        return ExitFailed;
    }
    // The view's CaptX and CaptY texts are printed one per line after a successful save.
    std::cout << view.CaptX().toStdString() << "\n" << view.CaptY().toStdString() << "\n";
    return ExitDone;
}

namespace {

// Ctrl+C or a termination request while pages are drawn stops the run between two pages, so the
// temporary file is removed and the target left as it was.
volatile std::sig_atomic_t Interrupted = 0;

// The handler only records the request; the page callback in ReportVerb reads it and decides to
// stop.
void StopReport(int) {
    Interrupted = 1;
}

class TInterruptWatch {
public:
    // The flag is reset first so that a signal from an earlier run cannot cancel this one. The
    // previous SIGINT and SIGTERM actions are saved so the destructor can put them back.
    TInterruptWatch() {
        Interrupted = 0;
        struct sigaction action {};
        action.sa_handler = StopReport;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &OldInt);
        sigaction(SIGTERM, &action, &OldTerm);
    }
    // Restoring on destruction means the handlers apply only while a report is being written, and
    // the usual Ctrl+C behaviour returns afterwards.
    ~TInterruptWatch() {
        sigaction(SIGINT, &OldInt, nullptr);
        sigaction(SIGTERM, &OldTerm, nullptr);
    }
    // Copying is forbidden because two copies would each restore the saved actions.
    TInterruptWatch(const TInterruptWatch&) = delete;
    TInterruptWatch& operator=(const TInterruptWatch&) = delete;

private:
    struct sigaction OldInt {};
    struct sigaction OldTerm {};
};

} // namespace

int ReportVerb(TCliContext& ctx, const TArgs& input) {
    const std::string usage = std::string("report --program impedance|eddy {--row N | --rows LIST | ") +
                              ResultsFilterUsage + "} -o FILE.pdf";
    TArgs args = input;
    std::string program, row, rowList, output, why;
    std::vector<TVerbOption> options = {{"--program", "impedance|eddy", &program, nullptr},
                                        {"--row", "N", &row, nullptr},
                                        {"--rows", "LIST", &rowList, nullptr},
                                        {"-o", "FILE.pdf", &output, nullptr}};
    TResultsFilterOptions chosen;
    chosen.AddTo(options);
    if (!TakeVerbOptions(args, options, why))
        return ctx.Usage(why, usage);
    if (program.empty() || output.empty() || !args.empty())
        return ctx.Usage("report takes --program, -o and the rows: --row, --rows or the filter options",
                         usage);
    // Giving any filter option counts as one way of choosing rows, the same as --row or --rows.
    const bool filtered = !chosen.Search.empty() || !chosen.From.empty() || !chosen.To.empty() ||
                          !chosen.Device.empty() || chosen.NoConclusion;
    // Each way that was given adds 1 to the sum. For example, --row 3 together with --search x
    // gives 2 and is refused.
    if (int(!row.empty()) + int(!rowList.empty()) + int(filtered) > 1)
        return ctx.Usage("--row, --rows and the filter options choose rows in different ways: give one",
                         usage);
    if (!row.empty() && !chosen.Sort.empty())
        return ctx.Usage("--sort orders several rows, not the one of --row", usage);
    TResultsFilter filter;
    TResultsSort sort;
    // Make runs even when --row or --rows was given, so a bad --sort column is still refused
    // before the database is opened.
    if (!chosen.Make(filter, sort, why))
        return ctx.Usage(why, usage);
    TRowNumbers numbers;
    QString bad;
    // --row N is the list of that one row.
    if (!(rowList.empty() && row.empty()) &&
        !ParseRowNumbers(QString::fromUtf8((rowList.empty() ? row : rowList).c_str()), numbers, bad))
        return ctx.Usage((rowList.empty() ? "--row: " : "--rows: ") + bad.toStdString(), usage);

    TResultsSession results;
    int code = results.Open(ctx, true);
    if (code != ExitDone)
        return code;
    TResultsTable* table = results.ProgramTable(ctx, program, usage.c_str(), code);
    if (!table)
        return code;
    std::vector<int64_t> seqs;
    // numbers stays empty only when neither --row nor --rows was given, so in that case the filter
    // and the sort choose the rows.
    if (numbers.Ranges.empty()) {
        seqs = FoundRowSeqs(*table, filter, sort);
    } else if (!ListedRowSeqs(*table, numbers, sort, seqs, bad)) {
        ctx.Error(bad.toStdString());
        return ExitFailed;
    }
    if (seqs.empty()) {
        ctx.Error("no rows of the table " + table->Name().toStdString() + " were found; nothing was written");
        return ExitFailed;
    }
    // The count is taken here because seqs is moved into the batch on the next line and is empty
    // after that.
    const int64_t count = int64_t(seqs.size());
    TProtocolBatch batch(*table,
                         program == "impedance" ? TProtocolProgram::Impedance : TProtocolProgram::EddyCurrent,
                         std::move(seqs));
    // The laboratory and the inspector from the window's settings, as the window prints them.
    ApplyLabSettings(ctx, results, batch.Laboratory);
    // The watch lives until ReportVerb returns, so Ctrl+C is caught while the PDF is written and
    // the old actions come back on every return path.
    TInterruptWatch watch;
    // The progress callback returns false once Interrupted is set, and WritePdf then ends with
    // Cancelled.
    if (batch.WritePdf(QFile::decodeName(output.c_str()), [](int64_t, int64_t) { return !Interrupted; }) ==
        TBatchEnd::Cancelled) {
        ctx.Error("interrupted; " + output + " was not written");
        return ExitFailed;
    }
    if (!row.empty())
        std::cout << "Saved the protocol of row " << row << " to " << output << "\n";
    else
        std::cout << "Saved " << count << " protocols of the table " << table->Name().toStdString() << " to "
                  << output << "\n";
    return ExitDone;
}
