/*
 * Finds where kestactl keeps operation journals and turns a journal left by an interrupted
 * operation into a terminal report or a JSON member. JournalDir derives the folder from the parent
 * of the backups folder. ReportInterrupted reads the detector's Interrupted journal, its program
 * list, its attach error and its journal folder. It is called after the detector is attached, as
 * info does, and stays silent when nothing was interrupted.
 */
#include "JournalReport.h"

#include "Format.h"
#include "InterruptedOperation.h"
#include "Json.h"
#include "OperationJournal.h"
#include "ProgramList.h"
#include "TerminalPrompter.h"

#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

// Example: "data/backups" and "data/backups/" both give "data". A bare "backups" has an empty
// parent and gives ".".
std::string JournalDir(const TCliContext& ctx) {
    fs::path backups = fs::path(ctx.BackupDir()).lexically_normal();
    if (!backups.has_filename())
        backups = backups.parent_path(); // "dir/" names dir
    fs::path parent = backups.parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

void ReportInterrupted(TCliContext& ctx, std::string* json) {
    TDetector& detector = ctx.Detector;
    if (!detector.Interrupted)
        return;
    // Interrupted was just checked, so the journal is present here.
    const TOperationJournal* journal = &*detector.Interrupted;
    // A chain the operation left damaged is part of the answer, not a reason to stop.
    std::string listError = detector.Programs.Loaded() ? std::string() : TerminalText(detector.AttachError());
    TProgramHolding now;
    // DescribeHolding runs only on a loaded list; otherwise now stays default-constructed.
    if (detector.Programs.Loaded())
        now = DescribeHolding(detector.Programs, journal->ProgramId);
    // A journal without its own file is reported at the path built from the journal folder and the
    // device serial number.
    std::string path = journal->File.empty() ? JournalPath(detector.JournalFolder, detector.DevInfo.SerialNo)
                                             : journal->File;
    if (!json) {
        std::cout << "\nInterrupted operation (" << path << "):\n"
                  << TerminalText(detector.InterruptedReport(ctx.Language)) << "\n";
        if (!listError.empty())
            std::cout << "Program list: " << listError << "\n";
        return;
    }
    // versionsNow is assembled by hand as a comma-separated list of JSON strings. There is no
    // comma before the first; an empty holding gives an empty array.
    std::string versions;
    for (uint16_t v : now.Versions)
        versions += (versions.empty() ? "" : ",") + JsonString(FormatVersion(v));
    std::string removing;
    for (const TJournalRecord& r : journal->ToRemove)
        removing += (removing.empty() ? "" : ",") +
                    TJsonObject().Add("address", int64_t(r.Address)).Add("length", int64_t(r.Length)).Text();
    TJsonObject o;
    o.Add("operation", OperationName(journal->Operation))
        .Add("programId", int64_t(journal->ProgramId))
        .Add("nameRu", journal->NameRu)
        .Add("nameEn", journal->NameEn)
        .Add("version", FormatVersion(journal->Version));
    // oldVersion is written only when it is nonzero.
    if (journal->OldVersion)
        o.Add("oldVersion", FormatVersion(journal->OldVersion));
    o.Add("started", journal->Started)
        .Add("source", journal->Source)
        .AddRaw("backup", journal->Backup.empty() ? "null" : JsonString(journal->Backup))
        .AddRaw("recordsToRemove", "[" + removing + "]")
        .Add("recordsToWrite", int64_t(journal->RecordsToWrite))
        .Add("bytesToWrite", int64_t(journal->BytesToWrite))
        .Add("journal", path)
        .Add("programListRead", now.Known)
        .Add("programPresent", now.Present())
        .AddRaw("versionsNow", "[" + versions + "]");
    if (!listError.empty())
        o.Add("programListError", listError);
    *json = o.Text();
}
