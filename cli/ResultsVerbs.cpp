// kestactl sync, results, export-csv, conclude and delete-row: the results pages of the window.
#include "ArcDefs.h"
#include "ArchiveSync.h"
#include "Json.h"
#include "LabSettings.h"
#include "ResultsCsv.h"
#include "ResultsFilterOptions.h"
#include "ResultsSession.h"
#include "TerminalPrompter.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSettings>

#include <iostream>
#include <optional>

namespace {

// A row is one line with its fields split by tabs, so a field's own backslash, tab or line break
// is written escaped (\\, \t, \n, \r) and a conclusion typed on two lines stays on its row.
std::string Field(const QString& text) {
    // Each char is one UTF-8 byte, so multibyte characters pass through unchanged, since none of
    // their bytes is one of these four. For example, a, tab, b becomes a, backslash, t, b.
    std::string out;
    for (char c : text.toStdString()) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The options of a verb that finds rows: its own table, then the filter options. Every one of
// `required` must be given and nothing else may be left. Empty when they were taken and made into a
// filter and a sort; otherwise the usage exit code.
std::optional<int> TakeFindOptions(TCliContext& ctx, const TArgs& input, std::vector<TVerbOption> options,
                                   const std::vector<const std::string*>& required, const char* needs,
                                   const std::string& usage, TResultsFilter& filter, TResultsSort& sort) {
    // TakeVerbOptions removes what it takes from this copy, and anything left afterwards is
    // refused below.
    TArgs args = input;
    std::string why;
    TResultsFilterOptions chosen;
    // options arrives by value, so the filter entries are added to this call's copy only, after
    // the verb's own entries.
    chosen.AddTo(options);
    if (!TakeVerbOptions(args, options, why))
        return ctx.Usage(why, usage);
    // An empty string counts as a missing required option.
    for (const std::string* given : required)
        if (given->empty())
            return ctx.Usage(needs, usage);
    if (!args.empty())
        return ctx.Usage(needs, usage);
    if (!chosen.Make(filter, sort, why))
        return ctx.Usage(why, usage);
    // An empty result tells the caller to go on; a value is the usage exit code to return.
    return std::nullopt;
}

} // namespace

int SyncVerb(TCliContext& ctx, const TArgs& input) {
    const char* usage = "sync [--yes]";
    TArgs args = input;
    TTerminalPrompter prompter;
    std::string why;
    // --yes, or its short form -y, sets AssumeYes, so the prompter's questions are answered
    // without asking.
    if (!TakeVerbArgs(args, {{"--yes", nullptr, nullptr, &prompter.AssumeYes, "-y"}}, why))
        return ctx.Usage(why, usage);
    if (!args.empty())
        return ctx.Usage("sync takes no arguments but --yes", usage);
    TResultsSession results;
    // The database is opened for writing, since reader defaults to false and sync adds rows.
    int code = results.Open(ctx);
    if (code != ExitDone)
        return code;
    // The detector's programs are attached only after the database has opened, so a database
    // failure never reaches the device.
    code = ctx.AttachPrograms();
    if (code != ExitDone)
        return code;
    TDetector& detector = ctx.Detector;
    TSyncEnv env{ctx.Usb,     *detector.Programs.ProgramView, ArcDefsList,
                 *results.Db, detector.DevInfo.SerialNo,      detector.DevInfo.FlashSize[1],
                 prompter};
    std::vector<TSyncTable> done;
    if (!RunArchiveSync(env, done))
        return ExitFailed;
    // The fleet counts as synced once RunArchiveSync returns true, even if some tables were
    // skipped.
    ctx.FleetSynced = true;
    bool failed = false;
    int64_t skippedRecords = 0;
    std::string list;
    for (const TSyncTable& t : done) {
        // A skipped table fails the command; skipped records are only counted.
        failed = failed || t.Skipped;
        skippedRecords += int64_t(t.SkippedRecords.size());
        if (ctx.Json) {
            std::string skipped;
            for (const TSkippedRecord& r : t.SkippedRecords) {
                TJsonObject o;
                o.Add("position", r.Position);
                // A missing name or date is written as JSON null rather than an empty string, so a
                // consumer can tell a missing value from an empty one.
                if (r.HasName)
                    o.Add("name", r.Name);
                else
                    o.AddRaw("name", "null");
                if (r.HasDateTime)
                    o.Add("dateTime", r.DateTime);
                else
                    o.AddRaw("dateTime", "null");
                o.Add("reason", r.Reason);
                skipped += (skipped.empty() ? "" : ",") + o.Text();
            }
            TJsonObject o;
            o.Add("table", t.Table).Add("program", t.Program).Add("archive", t.Archive);
            o.Add("synchronised", !t.Skipped);
            if (t.Skipped)
                o.Add("error", TerminalText(t.Problem));
            o.Add("added", t.Added).Add("rows", t.Rows).AddRaw("skipped", "[" + skipped + "]");
            list += (list.empty() ? "" : ",") + o.Text();
            // In JSON mode nothing is printed per table; the whole list is printed once after the
            // loop.
            continue;
        }
        if (t.Skipped) {
            // The Id tells the two reasons apart: an unwritable table, or anything else, reported
            // as a broken record chain.
            std::cout << t.Table << ": not synchronised ("
                      << (t.Problem.Id == "IDS_ResultsTableUnavailable" ? "the table cannot be written"
                                                                        : "the record chain is broken")
                      << ")\n";
            continue;
        }
        std::cout << t.Table << ": " << t.Added << " added, " << t.Rows << " rows";
        if (!t.SkippedRecords.empty())
            std::cout << ", " << t.SkippedRecords.size() << " skipped";
        std::cout << "\n";
        for (const TSkippedRecord& r : t.SkippedRecords) {
            std::cout << "  skipped record " << r.Position << " of " << t.Program << " archive " << t.Archive;
            if (r.HasName)
                std::cout << " \"" << r.Name << "\"";
            if (r.HasDateTime)
                std::cout << " " << r.DateTime;
            std::cout << ": " << r.Reason << "\n";
        }
    }
    if (ctx.Json)
        std::cout << "{\"tables\":[" << list << "]}\n";
    // Skipped records do not fail the command (everything else is stored), but they never pass
    // unnoticed.
    if (skippedRecords > 0)
        std::cerr << ctx.Program << ": "
                  << TerminalText(TMessage("IDS_SyncRecordsSkipped", {std::to_string(skippedRecords)}))
                  << "\n";
    // The exit code reflects only skipped tables; skipped records were reported on stderr above.
    return failed ? ExitFailed : ExitDone;
}

int ResultsVerb(TCliContext& ctx, const TArgs& input) {
    const std::string usage = std::string("results --program impedance|eddy ") + ResultsFilterUsage;
    std::string program;
    TResultsFilter filter;
    TResultsSort sort;
    // TakeFindOptions returns a value only when it refused the arguments.
    if (std::optional<int> refused =
            TakeFindOptions(ctx, input, {{"--program", "impedance|eddy", &program, nullptr}}, {&program},
                            "results takes --program and the filter options", usage, filter, sort))
        return *refused;
    TResultsSession results;
    int code;
    // The table is opened for reading only.
    TResultsTable* table = results.OpenTable(ctx, program, usage.c_str(), false, code);
    if (!table)
        return code;
    // The total is counted before filtering. Text mode adds "N of" only when a filter is set, for
    // example "name: 3 of 40 rows".
    const int64_t total = table->RowCount();
    std::vector<TResultRow> rows = table->FindRows(filter, sort, ctx.Json);
    if (!ctx.Json) {
        std::cout << table->Name().toStdString() << ": ";
        if (!filter.Empty())
            std::cout << rows.size() << " of ";
        std::cout << total << " rows\n";
        // Each field goes through Field, so the tabs between fields stay the only unescaped tabs
        // on a line.
        for (const TResultRow& r : rows)
            std::cout << Field(r.Number) << "\t" << Field(r.Name) << "\t" << Field(r.DeviceNumber) << "\t"
                      << Field(r.ProbeName) << "\t" << Field(r.SliderNum) << "\t" << Field(r.DateTime) << "\t"
                      << Field(r.ConclusionText) << "\n";
        return ExitDone;
    }
    std::string list;
    for (const TResultRow& r : rows) {
        TJsonObject o;
        // ID shows RecordKey when that key is nonempty, otherwise the row's ID.
        o.Add("Number", r.Number.toStdString())
            .Add("ID", (r.RecordKey.isEmpty() ? r.ID : r.RecordKey).toStdString())
            .Add("Name", r.Name.toStdString())
            .Add("DateTime", r.DateTime.toStdString())
            .Add("DeviceNumber", r.DeviceNumber.toStdString())
            .Add("Width", r.Width)
            .Add("Height", r.Height)
            .Add("Step", r.Step)
            .Add("Conclusion", r.Conclusion.toStdString())
            .Add("ProbeName", r.ProbeName.toStdString())
            .Add("SliderNum", r.SliderNum.toStdString())
            .Add("imageSize", int64_t(r.Image.size()))
            .Add("imageSha256",
                 QCryptographicHash::hash(r.Image, QCryptographicHash::Sha256).toHex().toStdString())
            .Add("ConclusionText", r.ConclusionText.toStdString())
            .Add("ConclusionBy", r.ConclusionBy.toStdString())
            .Add("ConclusionAt", r.ConclusionAt.toStdString());
        list += (list.empty() ? "" : ",") + o.Text();
    }
    // The table name is written through JsonString, while the counts are written as bare numbers.
    std::cout << "{\"table\":" << JsonString(table->Name().toStdString()) << ",\"rows\":[" << list
              << "],\"matching\":" << rows.size() << ",\"total\":" << total << "}\n";
    return ExitDone;
}

int ExportCsvVerb(TCliContext& ctx, const TArgs& input) {
    const std::string usage =
        std::string("export-csv --program impedance|eddy ") + ResultsFilterUsage + " -o FILE.csv";
    std::string program, out;
    TResultsFilter filter;
    TResultsSort sort;
    if (std::optional<int> refused = TakeFindOptions(
            ctx, input,
            {{"--program", "impedance|eddy", &program, nullptr}, {"-o", "FILE.csv", &out, nullptr}},
            {&program, &out}, "export-csv takes --program, -o and the filter options", usage, filter, sort))
        return *refused;
    TResultsSession results;
    int code;
    TResultsTable* table = results.OpenTable(ctx, program, usage.c_str(), false, code);
    if (!table)
        return code;
    // WriteResultsCsv returns the number of rows it wrote, which is printed below. The path is
    // converted with fromLocal8Bit.
    int64_t rows = WriteResultsCsv(*table, filter, sort, QString::fromLocal8Bit(out.c_str()));
    if (ctx.Json)
        std::cout << "{\"table\":" << JsonString(table->Name().toStdString())
                  << ",\"file\":" << JsonString(out) << ",\"rows\":" << rows << "}\n";
    else
        std::cout << table->Name().toStdString() << ": " << rows << " rows written to " << out << "\n";
    return ExitDone;
}

int ConcludeVerb(TCliContext& ctx, const TArgs& input) {
    const char* usage = "conclude --program impedance|eddy --row N TEXT";
    TArgs args = input;
    std::string program, row, why;
    // The text may begin with a dash after "--".
    if (!TakeVerbArgs(args, {{"--program", "NAME", &program, nullptr}, {"--row", "N", &row, nullptr}}, why))
        return ctx.Usage(why, usage);
    // Exactly one loose argument is taken as the text, so a conclusion of several words must be
    // quoted as one argument.
    if (program.empty() || row.empty() || args.size() != 1)
        return ctx.Usage("conclude takes --program, --row and the text", usage);
    TResultsSession results;
    int code;
    // The table is opened for writing, so a read-only table is refused before any text is saved.
    TResultsTable* table = results.OpenTable(ctx, program, usage, true, code);
    if (!table)
        return code;
    // Saved under the same name the window would give it: the inspector's from the settings, or
    // the login. A command replaces the conclusion there knowingly: nothing is kept as replaced.
    TConclusionWrite write;
    write.Text = QString::fromUtf8(args[0].c_str());
    if (QFile::exists(results.Paths.IniPath)) {
        QSettings ini(results.Paths.IniPath, QSettings::IniFormat);
        write.Writer = ConclusionWriter(ini);
    } else {
        write.Writer = OsUserName();
    }
    TConclusionSaved saved;
    // A false result means no row has that number. On success, saved holds the name and time that
    // were actually stored.
    if (!table->SetConclusion(QString::fromStdString(row), write, &saved)) {
        ctx.Error("the table " + table->Name().toStdString() + " has no row " + row);
        return ExitFailed;
    }
    if (ctx.Json) {
        TJsonObject o;
        o.Add("table", table->Name().toStdString())
            .Add("row", row)
            .Add("ConclusionBy", saved.By.toStdString())
            .Add("ConclusionAt", saved.At.toStdString());
        std::cout << o.Text() << "\n";
    } else {
        std::cout << table->Name().toStdString() << " row " << row << ": conclusion saved by "
                  << saved.By.toStdString() << " at " << saved.At.toStdString() << "\n";
    }
    return ExitDone;
}

int DeleteRowVerb(TCliContext& ctx, const TArgs& input) {
    const char* usage = "delete-row --program impedance|eddy --row N [--yes]";
    TArgs args = input;
    TTerminalPrompter prompter;
    std::string program, row, why;
    if (!TakeVerbArgs(args,
                      {{"--program", "NAME", &program, nullptr},
                       {"--row", "N", &row, nullptr},
                       {"--yes", nullptr, nullptr, &prompter.AssumeYes, "-y"}},
                      why))
        return ctx.Usage(why, usage);
    if (program.empty() || row.empty() || !args.empty())
        return ctx.Usage("delete-row takes --program and --row", usage);
    TResultsSession results;
    int code;
    TResultsTable* table = results.OpenTable(ctx, program, usage, true, code);
    if (!table)
        return code;
    // Existence is checked before the prompt, so no one is asked to confirm deleting a row that
    // does not exist.
    bool found = false;
    for (const TResultRow& r : table->Rows(false))
        found = found || r.Number.toStdString() == row;
    if (!found) {
        ctx.Error("the table " + table->Name().toStdString() + " has no row " + row);
        return ExitFailed;
    }
    // Cancelling returns ExitFailed and deletes nothing; with --yes, the question is not asked.
    if (!prompter.AskOkCancel(TMessage("IDS_DeleteResultRow", {row})))
        return ExitFailed;
    table->DeleteRow(QString::fromStdString(row));
    return ExitDone;
}
