#pragma once
// kestactl's verbs. Each verb lives in a file of its own and is listed once in Verbs.cpp.
#include "CliContext.h"

#include <string>
#include <vector>

using TArgs = std::vector<std::string>;

struct TVerb {
    const char* Name;
    const char* Usage;   // arguments after the verb
    const char* Summary; // one line for the help text
    int (*Run)(TCliContext& ctx, const TArgs& args);
};

const std::vector<TVerb>& Verbs();

class TDetectorState;
// Attaches, checks readiness and reads the program list; prints why not and returns the exit
// code when that fails, else ExitDone.
int AttachProgramList(TCliContext& ctx, TDetectorState& state);

int RunCheckPkg(TCliContext& ctx, const TArgs& args);
int RunConclude(TCliContext& ctx, const TArgs& args);
int RunDeleteRow(TCliContext& ctx, const TArgs& args);
int RunImportParadox(TCliContext& ctx, const TArgs& args);
int RunResults(TCliContext& ctx, const TArgs& args);
int RunSync(TCliContext& ctx, const TArgs& args);
int RunDefrag(TCliContext& ctx, const TArgs& args);
int RunInfo(TCliContext& ctx, const TArgs& args);
int RunInstall(TCliContext& ctx, const TArgs& args);
int RunList(TCliContext& ctx, const TArgs& args);
int RunPack(TCliContext& ctx, const TArgs& args);
int RunReadMem(TCliContext& ctx, const TArgs& args);
int RunRemove(TCliContext& ctx, const TArgs& args);
int RunRestore(TCliContext& ctx, const TArgs& args);
int RunSetDate(TCliContext& ctx, const TArgs& args);
int RunSetHw(TCliContext& ctx, const TArgs& args);
int RunSetSerial(TCliContext& ctx, const TArgs& args);
int RunSim(TCliContext& ctx, const TArgs& args);
