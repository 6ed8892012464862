/*
 * Keeps a fleet register in the results database: which detectors were seen, where and by whom,
 * and what operations ran on them. TFleetWho::Here names the workstation and user; SnapshotOf
 * turns a detector, and EventOf a finished operation's journal, into rows. TFleetRecorder stamps
 * those rows with time, workstation and user and hands them to Write, which gets the register
 * lazily from the database and turns each failure into an IDS_FleetNotRecorded message rather than
 * throwing. An empty message means the row was written or there was nothing to write. The register
 * is built anew after the database changes or a write fails.
 */
#include "FleetRecorder.h"

#include "Cp1251.h"
#include "Detector.h"
#include "Error.h"
#include "ProgramHeader.h"
#include "ResultsDatabase.h"

#include <QDate>
#include <QSysInfo>
#include <QtGlobal>

#include <pwd.h>
#include <unistd.h>

TFleetWho TFleetWho::Here() {
    TFleetWho who;
    who.Workstation = QSysInfo::machineHostName();
    // USER first, then LOGNAME, then the account name of the running user id.
    who.User = qEnvironmentVariable("USER");
    if (who.User.isEmpty())
        who.User = qEnvironmentVariable("LOGNAME");
    // Services and cron jobs run without either: the account itself then names the user.
    if (who.User.isEmpty())
        if (const passwd* account = getpwuid(getuid()))
            who.User = QString::fromLocal8Bit(account->pw_name);
    return who;
}

std::optional<TFleetEntry> SnapshotOf(TDetector& d, TLanguageId language) {
    const TDeviceInfo& info = d.DevInfo;
    // An erased record (serial all ones) or one cut in its write names no detector of ours.
    if (!d.HasIdentity() || !GeometryPlausible(info) || info.SerialNo == 0xFFFFFFFFu)
        return std::nullopt;
    TFleetEntry e;
    e.Serial = info.SerialNo;
    e.HardwareVersion = int(info.ShownHardwareVersion());
    QDate made(info.MadeAt.Year(), info.MadeAt.Month(), info.MadeAt.Day());
    // An impossible date, such as month 0, leaves ManufactureDate unset.
    if (made.isValid())
        e.ManufactureDate = made.toString(Qt::ISODate);
    e.Memory0Size = info.FlashSize[0];
    e.Memory1Size = info.FlashSize[1];
    if (!info.HasSystemProgram()) {
        // Nothing beyond the identity can be read: no system, no program list.
        e.Programs = std::vector<TFleetProgram>();
        return e;
    }
    e.FpgaVersion = int(info.FPGAVersion);
    // Both come from what the attach and the operations read anyway: the register costs the
    // detector no transfer.
    if (d.SystemVersion)
        e.SystemVersion = int(*d.SystemVersion);
    if (d.Programs.Loaded()) {
        try {
            // Built in a local so an exception part way leaves e.Programs unset.
            std::vector<TFleetProgram> programs;
            for (int i = 0; i < d.Programs.Count(); ++i) {
                TProgramHeader h = d.Programs.ListedHeader(i);
                programs.push_back({h.ProgramId,
                                    QString::fromStdString(DecodeCp1251(d.Programs.ProgramName(i, language))),
                                    h.Version});
            }
            e.Programs = std::move(programs);
        } catch (const std::exception&) {
            // The register keeps the list it had rather than a part of this one.
        }
    }
    return e;
}

TFleetEvent EventOf(const TOperationJournal& j, bool succeeded) {
    TFleetEvent ev;
    ev.Serial = j.Serial;
    ev.Operation = OperationName(j.Operation);
    ev.ProgramId = j.ProgramId;
    // The English name is preferred; the Russian one is used only when it is empty.
    ev.Program = QString::fromStdString(j.NameEn.empty() ? j.NameRu : j.NameEn);
    ev.Succeeded = succeeded;
    // Updates record the old version only when it is non-zero, plus the new one; a removal records
    // its version as the old one only; any other operation records it as the new one.
    switch (j.Operation) {
    case TJournalOperation::Update:
    case TJournalOperation::SystemUpdate:
        if (j.OldVersion)
            ev.OldVersion = j.OldVersion;
        ev.NewVersion = j.Version;
        break;
    case TJournalOperation::Removal:
        ev.OldVersion = j.Version;
        break;
    default:
        ev.NewVersion = j.Version;
        break;
    }
    return ev;
}

TFleetRecorder::TFleetRecorder(TFleetWho who, TLanguageId language)
    : Person(std::move(who)), Language(language) {}

TFleetRecorder::~TFleetRecorder() = default;

void TFleetRecorder::SetDatabase(TResultsDatabase* db) {
    // The register was built on the old database's connection, so a different database drops it.
    if (db != Db)
        Reg.reset();
    Db = db;
}

TFleetRegister* TFleetRecorder::Register() {
    // When set, the source is asked on every call, so a database opened or swapped meanwhile is
    // picked up.
    if (DatabaseSource)
        SetDatabase(DatabaseSource());
    if (!Db || !Db->IsOpen())
        return nullptr;
    if (!Reg)
        Reg = std::make_unique<TFleetRegister>(Db->Connection());
    return Reg.get();
}

TMessage TFleetRecorder::Write(const std::function<void(TFleetRegister&)>& write) {
    TFleetRegister* reg = Register();
    // Taken before the check so the failure message can name the database even when the register
    // cannot be built.
    const std::string where = Db ? Db->Settings().Where().toStdString() : std::string();
    if (!reg) {
        std::string why = Db ? Db->Error().toStdString() : std::string("no results database");
        return TMessage("IDS_FleetNotRecorded", {where},
                        why.empty() ? "the results database is not open" : why);
    }
    try {
        write(*reg);
        return {};
    } catch (const TKestaError& e) {
        // The reason is the detail text, else a plain sentence for a locked database, else the
        // message id itself.
        std::string why = !e.Message.Detail.empty() ? e.Message.Detail
                          : e.Message.Id == "IDS_ResultsDbLocked"
                              ? std::string("another program holds it locked")
                              : e.Message.Id;
        // A failed statement may be read again next time; the tables are looked at anew.
        Reg.reset();
        return TMessage("IDS_FleetNotRecorded", {where}, why);
    } catch (const std::exception& e) {
        Reg.reset();
        return TMessage("IDS_FleetNotRecorded", {where}, e.what());
    }
}

TMessage TFleetRecorder::DetectorSeen(TDetector& detector, bool synced) {
    std::optional<TFleetEntry> e = SnapshotOf(detector, Language);
    if (!e)
        return {};
    e->LastSeen = TFleetRegister::NowText();
    // A sync shares the exact LastSeen timestamp.
    if (synced)
        e->LastSync = e->LastSeen;
    e->Workstation = Person.Workstation;
    e->User = Person.User;
    // The lambda uses e by reference; Write calls it before returning.
    return Write([&](TFleetRegister& reg) { reg.Record(*e); });
}

TMessage TFleetRecorder::OperationFinished(const TOperationJournal& journal, bool succeeded) {
    TFleetEvent ev = EventOf(journal, succeeded);
    ev.Time = TFleetRegister::NowText();
    ev.Workstation = Person.Workstation;
    ev.User = Person.User;
    return Write([&](TFleetRegister& reg) { reg.AddEvent(ev); });
}

TMessage TFleetRecorder::ProductionWrite(TProductionRow row) {
    // A time the caller already set is kept.
    if (row.Time.isEmpty())
        row.Time = TFleetRegister::NowText();
    row.Workstation = Person.Workstation;
    row.User = Person.User;
    return Write([&](TFleetRegister& reg) { reg.AddProduction(row); });
}
