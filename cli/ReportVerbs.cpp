// kestactl cscan and report: a result row's C-scan picture and its inspection protocol, the same
// pixels and page the window shows and prints.
#include "CscanView.h"
#include "ProtocolReport.h"
#include "ResultsSession.h"
#include "TerminalPrompter.h"

#include <QFile>
#include <QSettings>

#include <iostream>

namespace {

// The row of --program and --row; null after printing why.
const TResultRow* FindRow(TCliContext& ctx, TResultsSession& results, const TArgs& input, const char* verb,
                          const char* usage, std::vector<TResultRow>& rows, std::string& output,
                          TProtocolProgram& program, int& code) {
    TArgs args = input;
    std::string name, row;
    if (!TakeOption(args, "--program", name) || !TakeOption(args, "--row", row) ||
        !TakeOption(args, "-o", output) || name.empty() || row.empty() || output.empty() || !args.empty()) {
        code = ctx.Usage(std::string(verb) + " takes --program, --row and -o", usage);
        return nullptr;
    }
    code = results.Open(ctx, true);
    if (code != ExitDone)
        return nullptr;
    TResultsTable* table = results.ProgramTable(ctx, name, usage, code);
    if (!table)
        return nullptr;
    program = name == "impedance" ? TProtocolProgram::Impedance : TProtocolProgram::EddyCurrent;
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
    if (!QFile::exists(results.Paths.IniPath))
        return;
    QSettings ini(results.Paths.IniPath, QSettings::IniFormat);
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
    if (!picture.save(QFile::decodeName(output.c_str()), "PNG")) {
        ctx.Error("cannot write the file " + output);
        QFile::remove(QFile::decodeName(output.c_str()));
        return ExitFailed;
    }
    std::cout << view.CaptX().toStdString() << "\n" << view.CaptY().toStdString() << "\n";
    return ExitDone;
}

int ReportVerb(TCliContext& ctx, const TArgs& args) {
    const char* usage = "report --program impedance|eddy --row N -o FILE.pdf";
    TResultsSession results;
    std::vector<TResultRow> rows;
    std::string output;
    TProtocolProgram program;
    int code = ExitDone;
    const TResultRow* row = FindRow(ctx, results, args, "report", usage, rows, output, program, code);
    if (!row)
        return code;
    TProtocolData data = MakeProtocol(program, *row, QDateTime::currentDateTime());
    // The laboratory and the inspector from the window's settings, as the window prints them.
    ApplyLabSettings(ctx, results, data);
    QString error;
    if (!WriteProtocolPdf(data, QFile::decodeName(output.c_str()), error)) {
        ctx.Error("cannot write the file " + output + ": " + error.toStdString());
        return ExitFailed;
    }
    std::cout << "Saved the protocol of row " << row->Number.toStdString() << " to " << output << "\n";
    return ExitDone;
}
