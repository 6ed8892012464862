// kestactl import-paradox: results an older workstation kept in Paradox tables.
#include "ParadoxImport.h"
#include "ResultsSession.h"

#include <iostream>

int ImportParadoxVerb(TCliContext& ctx, const TArgs& input) {
    const char* usage = "import-paradox FILE.DB --program impedance|eddy";
    TArgs args = input;
    std::string program;
    if (!TakeOption(args, "--program", program) || program.empty() || args.size() != 1)
        return ctx.Usage("import-paradox takes a .DB file and --program", usage);
    TResultsSession results;
    int code = results.Open(ctx);
    if (code != ExitDone)
        return code;
    TResultsTable* table = results.ProgramTable(ctx, program, usage, code);
    if (!table)
        return code;
    if (!table->Writable()) {
        ctx.Error("the table " + table->Name().toStdString() + " is read-only: " + table->Problem().toStdString());
        return ExitFailed;
    }
    TParadoxImport done = ImportParadoxTable(args[0], *table);
    std::cout << table->Name().toStdString() << ": " << done.Added << " of " << done.Read << " rows imported, "
              << table->RowCount() << " rows\n";
    return ExitDone;
}
