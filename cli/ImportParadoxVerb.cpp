// kestactl import-paradox: results an older workstation kept in Paradox tables.
#include "ParadoxImport.h"
#include "ResultsSession.h"
#include "TerminalPrompter.h"

#include <iostream>

int ImportParadoxVerb(TCliContext& ctx, const TArgs& input) {
    const char* usage = "import-paradox FILE.DB --program impedance|eddy";
    TArgs args = input;
    std::string program, why;
    if (!TakeVerbArgs(args, {{"--program", "NAME", &program, nullptr}}, why))
        return ctx.Usage(why, usage);
    if (program.empty() || args.size() != 1)
        return ctx.Usage("import-paradox takes a .DB file and --program", usage);
    TResultsSession results;
    int code;
    TResultsTable* table = results.OpenTable(ctx, program, usage, true, code);
    if (!table)
        return code;
    TParadoxImport done = ImportParadoxTable(args[0], *table);
    // Warnings go with the summary, on stderr, so a script sees them without parsing the count.
    for (const TMessage& warning : done.Warnings)
        ctx.Error(TerminalText(warning));
    std::cout << table->Name().toStdString() << ": " << done.Added << " of " << done.Read
              << " rows imported, " << table->RowCount() << " rows\n";
    return ExitDone;
}
