/*
 * Declares the row type of the verb table, the accessor of the table and the entry function of
 * each verb. An entry function gets the shared context and the arguments after the verb's name,
 * and returns the exit code that main passes on. An exception it throws is caught in main and
 * turns into a failure exit.
 */
#pragma once
// kestactl's verbs. Each verb lives in a file of its own and is listed once in Verbs.cpp.
#include "CliContext.h"

#include <string>
#include <vector>

using TArgs = std::vector<std::string>;

struct TVerb {
    // Matched by exact, case-sensitive comparison with the first argument left after the global
    // options.
    const char* Name;
    const char* Usage;   // arguments after the verb
    const char* Summary; // one line for the help text
    // A plain function pointer, so every row is built from constants and the table holds no
    // captured state.
    int (*Run)(TCliContext& ctx, const TArgs& args);
};

const std::vector<TVerb>& Verbs();

int BuildFpgaVerb(TCliContext& ctx, const TArgs& args);
int CheckPkgVerb(TCliContext& ctx, const TArgs& args);
int CscanVerb(TCliContext& ctx, const TArgs& args);
int ReportVerb(TCliContext& ctx, const TArgs& args);
int ConcludeVerb(TCliContext& ctx, const TArgs& args);
int DeleteRowVerb(TCliContext& ctx, const TArgs& args);
int ImportParadoxVerb(TCliContext& ctx, const TArgs& args);
int ExportCsvVerb(TCliContext& ctx, const TArgs& args);
int ResultsVerb(TCliContext& ctx, const TArgs& args);
int SyncVerb(TCliContext& ctx, const TArgs& args);
int DefragVerb(TCliContext& ctx, const TArgs& args);
int ExtractLdrVerb(TCliContext& ctx, const TArgs& args);
int FleetVerb(TCliContext& ctx, const TArgs& args);
int ProductionLogVerb(TCliContext& ctx, const TArgs& args);
int FlashSystemVerb(TCliContext& ctx, const TArgs& args);
int FlashFpgaVerb(TCliContext& ctx, const TArgs& args);
int FlashProgramVerb(TCliContext& ctx, const TArgs& args);
int ImagesVerb(TCliContext& ctx, const TArgs& args);
int InfoVerb(TCliContext& ctx, const TArgs& args);
int InstallVerb(TCliContext& ctx, const TArgs& args);
int ListVerb(TCliContext& ctx, const TArgs& args);
int MapVerb(TCliContext& ctx, const TArgs& args);
int PackVerb(TCliContext& ctx, const TArgs& args);
int ReadMemVerb(TCliContext& ctx, const TArgs& args);
// args excludes the verb's own name: for kestactl remove --index 3 --yes this function gets
// {"--index", "3", "--yes"}.
int RemoveVerb(TCliContext& ctx, const TArgs& args);
int RestoreVerb(TCliContext& ctx, const TArgs& args);
int ScreenshotVerb(TCliContext& ctx, const TArgs& args);
int SetDateVerb(TCliContext& ctx, const TArgs& args);
int SetHwVerb(TCliContext& ctx, const TArgs& args);
int SetSerialVerb(TCliContext& ctx, const TArgs& args);
int SimVerb(TCliContext& ctx, const TArgs& args);
int UpdateSystemVerb(TCliContext& ctx, const TArgs& args);
int UpdatesVerb(TCliContext& ctx, const TArgs& args);
int UpdateAllVerb(TCliContext& ctx, const TArgs& args);
