/*
 * Opens the results database for the command-line verbs and hands out the table of a detector
 * program. CliResultsOptions chooses the database from the window's settings file, with the global
 * --bases and --db-* options laid over it. Open uses that choice to open a TResultsDatabase and
 * its inspection tables, and ProgramTable maps --program onto one of those tables. OpenTable
 * chains the two and adds a write check. Open must succeed before ProgramTable is called, because
 * ProgramTable uses Db.
 */
#include "ResultsSession.h"

#include "AppPaths.h"
#include "ArcDefs.h"
#include "ArchiveSync.h"
#include "FlawRecord.h"
#include "ResultsSettings.h"
#include "TerminalPrompter.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>

namespace {

// Only an option that was given replaces the setting; an absent one keeps the value read from the
// file.
void Override(QString& setting, const std::optional<std::string>& option) {
    if (option)
        setting = QString::fromStdString(*option);
}

} // namespace

bool CliResultsOptions(const TCliContext& ctx, TResultsOptions& options, std::string& why) {
    TAppPaths paths = LocateAppFiles(QCoreApplication::applicationFilePath());
    // --bases takes precedence over the folder found next to the program.
    QString bases = ctx.BasesFolder.empty() ? paths.BasesDir : QString::fromStdString(ctx.BasesFolder);
    // The window's settings say which database the workstation shares; the options say otherwise.
    TDatabaseSettings where;
    if (QFile::exists(paths.IniPath)) {
        QSettings ini(paths.IniPath, QSettings::IniFormat);
        where = ReadDatabaseSettings(ini);
    }
    Override(where.Driver, ctx.DbDriver);
    Override(where.Host, ctx.DbHost);
    Override(where.Port, ctx.DbPort);
    Override(where.Name, ctx.DbName);
    Override(where.User, ctx.DbUser);
    QString bad;
    if (!MakeResultsOptions(where, bases, options, bad)) {
        why = "the results database settings: " + bad.toStdString();
        return false;
    }
    return true;
}

int TResultsSession::Open(TCliContext& ctx, bool reader) {
    Paths = LocateAppFiles(QCoreApplication::applicationFilePath());
    TResultsOptions options;
    std::string why;
    if (!CliResultsOptions(ctx, options, why)) {
        ctx.Error(why);
        return ExitFailed;
    }
    // Reader is set after MakeResultsOptions, so the read-only choice applies whatever the
    // settings say.
    options.Reader = reader;
    Db = std::make_unique<TResultsDatabase>(options);
    // On failure, a message with an Id takes precedence over the plain error text.
    if (!Db->Open()) {
        // A lock held by another program has a message of its own, in the chosen language; a
        // server's message already names the server.
        if (!Db->ErrorMessage().Id.empty())
            ctx.Error(TerminalText(Db->ErrorMessage()));
        else
            ctx.Error(options.IsServer()
                          ? Db->Error().toStdString()
                          : "cannot open the results database " + options.Where().toStdString() + ": " +
                                Db->Error().toStdString());
        return ExitFailed;
    }
    // The list of archive definitions is built once per process, so a later Open reuses it.
    if (ArcDefsList.empty())
        BuildArcDefsList(DecodeFlawRecord);
    OpenInspectionTables(*Db, ArcDefsList);
    return ExitDone;
}

TResultsTable* TResultsSession::ProgramTable(TCliContext& ctx, const std::string& program, const char* usage,
                                             int& code) {
    // impedance maps to 0 and eddy to 1, and the index is also checked against the number of
    // definitions that were built.
    int index = program == "impedance" ? 0 : program == "eddy" ? 1 : -1;
    if (index < 0 || size_t(index) >= ArcDefsList.size()) {
        code = ctx.Usage("--program is impedance or eddy", usage);
        return nullptr;
    }
    // The table used is the one InspectionTableName gives for index 0 of the program's definition.
    TResultsTable* table = Db->Table(InspectionTableName(ArcDefsList[size_t(index)], 0));
    if (table->State() == TTableState::Unavailable) {
        // A lock gets its own translated text; any other problem is shown with the table's name.
        if (table->ProblemMessage().Id == "IDS_ResultsDbLocked")
            ctx.Error(TerminalText(table->ProblemMessage()));
        else
            ctx.Error("the table " + table->Name().toStdString() +
                      " cannot be opened: " + table->Problem().toStdString());
        code = ExitFailed;
        return nullptr;
    }
    return table;
}

TResultsTable* TResultsSession::OpenTable(TCliContext& ctx, const std::string& program, const char* usage,
                                          bool forWriting, int& code) {
    // The database is opened as a reader unless the verb writes.
    code = Open(ctx, !forWriting);
    if (code != ExitDone)
        return nullptr;
    TResultsTable* table = ProgramTable(ctx, program, usage, code);
    // The write check applies only to verbs that write, so read-only verbs can still work on a
    // table that cannot be written.
    if (table && forWriting && !table->Writable()) {
        ctx.Error("the table " + table->Name().toStdString() +
                  " is read-only: " + table->Problem().toStdString());
        code = ExitFailed;
        return nullptr;
    }
    return table;
}
