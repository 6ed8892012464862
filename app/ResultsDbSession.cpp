#include "ResultsDbSession.h"

#include "ArcDefs.h"
#include "ArchiveSync.h"
#include "FlawRecord.h"

bool TResultsDbSession::Open(const QString& basesDir) {
    if (Db) {
        // Locked or unreachable at the last try: try again, and the tables that could not be
        // opened with it. Settings that name no usable database stay refused.
        if (Usable && !Db->Reconnect()) {
            OpenError = Db->Error();
            return false;
        }
        OpenError = Db->IsOpen() ? QString() : Db->Error();
        return Db->IsOpen();
    }
    TResultsOptions options;
    QString bad;
    Usable = MakeResultsOptions(Where, basesDir, options, bad);
    Db = std::make_unique<TResultsDatabase>(options);
    bool opened = false;
    if (Usable)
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
