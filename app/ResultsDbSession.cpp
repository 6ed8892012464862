#include "ResultsDbSession.h"

#include "ArcDefs.h"
#include "ArchiveSync.h"
#include "FlawRecord.h"

bool TResultsDbSession::Open(const QString& basesDir) {
    if (Db)
        return Db->IsOpen();
    TResultsOptions options;
    QString bad;
    bool usable = MakeResultsOptions(Where, basesDir, options, bad);
    Db = std::make_unique<TResultsDatabase>(options);
    bool opened = false;
    if (usable)
        opened = Db->Open();
    else
        Db->Refuse(bad);
    OpenError = opened ? QString() : Db->Error();
    if (ArcDefsList.empty())
        BuildArcDefsList(DecodeFlawRecord);
    // A database that did not open still gets its table objects, each marked unavailable, so the
    // pages can say why.
    OpenInspectionTables(*Db, ArcDefsList);
    return opened;
}

void TResultsDbSession::Close() {
    Db.reset();
}

TResultsTable* TResultsDbSession::ProgramTable(int defIndex) {
    if (!Db || defIndex < 0 || size_t(defIndex) >= ArcDefsList.size())
        return nullptr;
    return Db->Table(InspectionTableName(ArcDefsList[size_t(defIndex)], 0));
}
