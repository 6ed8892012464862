#pragma once
// The results database as kestactl opens it: in --bases DIR or where the window keeps it, with
// the table of every detector program opened (created or brought up to date).
#include "AppPaths.h"
#include "ResultsDatabase.h"
#include "VerbOptions.h"
#include "Verbs.h"

#include <memory>
#include <string>

struct TResultsSession {
    std::unique_ptr<TResultsDatabase> Db;
    // Where the window's settings file is, found by Open.
    TAppPaths Paths;

    // Prints why and returns the exit code when the database cannot be opened, else ExitDone. A
    // reader's database is only read: nothing is made, brought up to date or locked for writing.
    int Open(TCliContext& ctx, bool reader = false);
    // The table of --program impedance|eddy; null (with a usage message) for anything else.
    TResultsTable* ProgramTable(TCliContext& ctx, const std::string& program, const char* usage, int& code);
    // Open, then the program's table, which must take writes when forWriting; null (with code set and
    // the reason printed) when any of it fails.
    TResultsTable* OpenTable(TCliContext& ctx, const std::string& program, const char* usage, bool forWriting,
                             int& code);
};

// The database the global options (--bases, --db-*) and the window's settings name.
bool CliResultsOptions(const TCliContext& ctx, TResultsOptions& options, std::string& why);
