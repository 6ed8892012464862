#include "ResultsSession.h"

#include "AppPaths.h"
#include "ArcDefs.h"
#include "ArchiveSync.h"
#include "FlawRecord.h"

#include <QCoreApplication>
#include <QDir>

int TResultsSession::Open(TCliContext& ctx) {
    QString bases = ctx.BasesFolder.empty() ? LocateAppFiles(QCoreApplication::applicationFilePath()).BasesDir
                                            : QString::fromStdString(ctx.BasesFolder);
    if (!QDir().mkpath(bases)) {
        ctx.Error("cannot create the results folder " + bases.toStdString());
        return ExitFailed;
    }
    TResultsOptions options;
    options.DatabaseName = TResultsDatabase::DefaultFile(bases);
    Db = std::make_unique<TResultsDatabase>(options);
    if (!Db->Open()) {
        ctx.Error("cannot open the results database " + options.DatabaseName.toStdString() + ": " +
                  Db->Error().toStdString());
        return ExitFailed;
    }
    if (ArcDefsList.empty())
        BuildArcDefsList(DecodeFlawRecord);
    OpenInspectionTables(*Db, ArcDefsList);
    return ExitDone;
}

TResultsTable* TResultsSession::ProgramTable(TCliContext& ctx, const std::string& program, const char* usage,
                                             int& code) {
    int index = program == "impedance" ? 0 : program == "eddy" ? 1 : -1;
    if (index < 0 || size_t(index) >= ArcDefsList.size()) {
        code = ctx.Usage("--program is impedance or eddy", usage);
        return nullptr;
    }
    TResultsTable* table = Db->Table(InspectionTableName(ArcDefsList[size_t(index)], 0));
    if (table->State() == TTableState::Unavailable) {
        ctx.Error("the table " + table->Name().toStdString() +
                  " cannot be opened: " + table->Problem().toStdString());
        code = ExitFailed;
        return nullptr;
    }
    return table;
}

TResultsTable* TResultsSession::OpenTable(TCliContext& ctx, const std::string& program, const char* usage,
                                          bool forWriting, int& code) {
    code = Open(ctx);
    if (code != ExitDone)
        return nullptr;
    TResultsTable* table = ProgramTable(ctx, program, usage, code);
    if (table && forWriting && !table->Writable()) {
        ctx.Error("the table " + table->Name().toStdString() +
                  " is read-only: " + table->Problem().toStdString());
        code = ExitFailed;
        return nullptr;
    }
    return table;
}

bool TakeOption(TArgs& args, const std::string& name, std::string& value) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != name)
            continue;
        if (i + 1 >= args.size())
            return false;
        value = args[i + 1];
        args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
        return true;
    }
    return true;
}
