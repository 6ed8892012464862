#pragma once
// kestactl's side of the operation journal: where it is kept, and how kestactl info reports one
// that an interrupted operation left behind.
#include "CliContext.h"

#include <string>

// Beside the backups folder, so the window and kestactl see each other's journals.
std::string JournalDir(const TCliContext& ctx);

// Prints what was interrupted on this detector, what it holds now and where the backup is, or
// nothing when no operation was cut off. json: the "interrupted" member as JSON, or "" when none.
void ReportInterrupted(TCliContext& ctx, std::string* json);
