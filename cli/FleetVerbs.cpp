// kestactl fleet, fleet show and production-log: the shop's register of detectors, one detector's
// record with its history, and the production log, read from the results database the global
// options name. Only read: a database without the tables reads as empty.
#include "Error.h"
#include "FleetRegister.h"
#include "Json.h"
#include "ResultsSession.h"
#include "TerminalPrompter.h"
#include "VerbOptions.h"
#include "Verbs.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstdio>
#include <iostream>

namespace {

// Shorthand for QString::toStdString, which converts to UTF-8.
std::string S(const QString& s) {
    return s.toStdString();
}

// Declared ahead because ProgramsArray, defined first, formats each program's version with it.
std::string VersionText(const std::optional<int>& v);

// Joins one JSON object per program with commas. An unknown list (nullopt) and an empty list both
// give "[]".
std::string ProgramsArray(const std::optional<std::vector<TFleetProgram>>& programs) {
    std::string list;
    if (programs)
        for (const TFleetProgram& p : *programs)
            list += (list.empty() ? "" : ",") + TJsonObject()
                                                    .Add("id", p.Id)
                                                    .Add("name", S(p.Name))
                                                    .Add("version", VersionText(p.Version))
                                                    .Text();
    return "[" + list + "]";
}

// Versions are stored as whole hundredths: 105 prints "1.05" and 1234 prints "12.34". No version
// gives an empty string, which AddText turns into null.
std::string VersionText(const std::optional<int>& v) {
    if (!v)
        return {};
    char text[16];
    std::snprintf(text, sizeof text, "%d.%02d", *v / 100, *v % 100);
    return text;
}

// Empty texts become JSON null rather than "", so readers can tell an unset field apart.
void AddText(TJsonObject& o, const char* key, const QString& value) {
    if (value.isEmpty())
        o.AddRaw(key, "null");
    else
        o.Add(key, S(value));
}

std::string EntryJson(const TFleetEntry& e) {
    TJsonObject o;
    char serial[16];
    // The serial is zero-padded to five digits: 42 becomes "00042", while 123456 prints in full.
    std::snprintf(serial, sizeof serial, "%05lld", static_cast<long long>(e.Serial));
    o.Add("serial", serial).Add("hardwareVersion", e.HardwareVersion);
    AddText(o, "manufactureDate", e.ManufactureDate);
    // Goes back through QString so a missing version reaches AddText empty and is written as null.
    AddText(o, "systemVersion", QString::fromStdString(VersionText(e.SystemVersion)));
    AddText(o, "fpgaVersion", QString::fromStdString(VersionText(e.FpgaVersion)));
    o.Add("memory0Size", e.Memory0Size).Add("memory1Size", e.Memory1Size);
    AddText(o, "firstSeen", e.FirstSeen);
    AddText(o, "lastSeen", e.LastSeen);
    AddText(o, "lastSync", e.LastSync);
    AddText(o, "workstation", e.Workstation);
    AddText(o, "user", e.User);
    o.AddRaw("programs", ProgramsArray(e.Programs));
    return o.Text();
}

// One history entry for `fleet show --json`. Succeeded becomes "success" or "failed"; a missing
// old or new version becomes null.
std::string EventJson(const TFleetEvent& ev) {
    TJsonObject o;
    o.Add("time", S(ev.Time)).Add("workstation", S(ev.Workstation)).Add("user", S(ev.User));
    o.Add("operation", S(ev.Operation)).Add("programId", ev.ProgramId).Add("program", S(ev.Program));
    AddText(o, "oldVersion", QString::fromStdString(VersionText(ev.OldVersion)));
    AddText(o, "newVersion", QString::fromStdString(VersionText(ev.NewVersion)));
    o.Add("result", ev.Succeeded ? "success" : "failed");
    return o.Text();
}

// A UTC time as stored, shown in the local zone.
std::string Local(const QString& utc) {
    QDateTime t = QDateTime::fromString(utc, Qt::ISODate);
    // Text that does not parse as an ISO time is shown as stored rather than dropped.
    return t.isValid() ? S(t.toLocalTime().toString("yyyy-MM-dd hh:mm:ss")) : S(utc);
}

// A nonzero code from opening the session is returned by the callers as their exit code.
int OpenRegister(TCliContext& ctx, TResultsSession& session) {
    // Read only: nothing is made, and a database not made yet reads as empty.
    return session.Open(ctx, true);
}

// Takes decimal or 0x text within 32 bits: "0x10" gives 16, and "-1" or "4294967296" are refused.
bool ParseSerial(const std::string& text, int64_t& serial) {
    return ParseNumber(text, serial) && serial >= 0 && serial <= 0xFFFFFFFFLL;
}

// --from/--to as a date (the whole day) or a date and time, local, to the stored UTC text.
bool ParseWhen(const std::string& text, bool end, QString& utc) {
    // A full date and time is tried first, then a bare date. A bare date becomes 00:00:00 for
    // --from and 23:59:59 for --to, so both end days are included.
    QString s = QString::fromStdString(text).trimmed();
    QDateTime t = QDateTime::fromString(s, Qt::ISODate);
    if (!t.isValid()) {
        QDate d = QDate::fromString(s, Qt::ISODate);
        if (!d.isValid())
            return false;
        t = end ? QDateTime(d, QTime(23, 59, 59)) : QDateTime(d, QTime(0, 0, 0));
    }
    // The local time becomes UTC ISO text, the form in which the register stores its times.
    utc = t.toUTC().toString(Qt::ISODate);
    return true;
}

// A field is quoted only when it holds a comma, a quote, CR or LF, and inner quotes are doubled:
// a"b becomes "a""b".
std::string CsvField(const std::string& s) {
    if (s.find_first_of(",\"\n\r") == std::string::npos)
        return s;
    std::string out = "\"";
    for (char c : s)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

} // namespace

// With no arguments this lists every detector. "show SERIAL" prints one detector with its history.
// Any other shape is a usage error.
int FleetVerb(TCliContext& ctx, const TArgs& input) {
    const char* usage = "fleet [show SERIAL]";
    TArgs args = input;
    std::string why;
    // The empty table means the verb accepts no options of its own.
    if (!TakeVerbOptions(args, {}, why))
        return ctx.Usage(why, usage);
    int64_t serial = -1;
    if (!args.empty()) {
        if (args[0] != "show" || args.size() != 2)
            return ctx.Usage("fleet takes nothing, or show and a serial number", usage);
        if (!ParseSerial(args[1], serial))
            return ctx.Usage("the serial number is a number from 0 to 4294967295, not \"" + args[1] + "\"",
                             usage);
    }
    TResultsSession session;
    if (int code = OpenRegister(ctx, session); code != ExitDone)
        return code;
    TFleetRegister reg(session.Db->Connection());
    // A TKestaError from any register read is printed and ends the verb with ExitFailed.
    try {
        // ParseSerial never leaves a negative value, so -1 here means no serial was given: list
        // mode.
        if (serial < 0) {
            std::vector<TFleetEntry> all = reg.Detectors();
            if (ctx.Json) {
                std::string list;
                for (const TFleetEntry& e : all)
                    list += (list.empty() ? "" : ",") + EntryJson(e);
                // The object is written even for an empty register, as {"detectors":[]}.
                std::cout << "{\"detectors\":[" << list << "]}\n";
                return ExitDone;
            }
            if (all.empty()) {
                std::cout << "No detectors in the register.\n";
                return ExitDone;
            }
            // Fixed-width table: "-" for a detector never synchronised, and a program count of 0
            // when the list is unknown.
            std::printf("%-7s %-4s %-7s %-7s %-19s %-19s %-16s %s\n", "Serial", "HW", "System", "FPGA",
                        "Last seen", "Last sync", "Workstation", "Programs");
            for (const TFleetEntry& e : all)
                std::printf("%05lld   %-4d %-7s %-7s %-19s %-19s %-16s %zu\n",
                            static_cast<long long>(e.Serial), e.HardwareVersion,
                            VersionText(e.SystemVersion).c_str(), VersionText(e.FpgaVersion).c_str(),
                            Local(e.LastSeen).c_str(), e.LastSync.isEmpty() ? "-" : Local(e.LastSync).c_str(),
                            S(e.Workstation).c_str(), e.Programs ? e.Programs->size() : size_t(0));
            return ExitDone;
        }
        // An unknown serial is an error with ExitFailed, not an empty result.
        std::optional<TFleetEntry> e = reg.Detector(serial);
        if (!e) {
            ctx.Error("no detector with serial number " + std::to_string(serial) + " in the register");
            return ExitFailed;
        }
        std::vector<TFleetEvent> history = reg.History(serial);
        if (ctx.Json) {
            std::string events;
            for (const TFleetEvent& ev : history)
                events += (events.empty() ? "" : ",") + EventJson(ev);
            // EntryJson's text ends with the object's closing brace. Dropping it lets the history
            // array go inside the same object before the brace is written again.
            std::string one = EntryJson(*e);
            one.pop_back();
            std::cout << one << ",\"history\":[" << events << "]}\n";
            return ExitDone;
        }
        std::printf("Serial number:     %05lld\n", static_cast<long long>(e->Serial));
        std::printf("Hardware version:  %d\n", e->HardwareVersion);
        std::printf("Manufacture date:  %s\n", S(e->ManufactureDate).c_str());
        // Here a missing version reads "none"; the table leaves the cell empty.
        std::printf("System version:    %s\n",
                    e->SystemVersion ? VersionText(e->SystemVersion).c_str() : "none");
        std::printf("FPGA version:      %s\n", e->FpgaVersion ? VersionText(e->FpgaVersion).c_str() : "none");
        std::printf("Memory sizes:      %lld, %lld bytes\n", static_cast<long long>(e->Memory0Size),
                    static_cast<long long>(e->Memory1Size));
        std::printf("First seen:        %s\n", Local(e->FirstSeen).c_str());
        std::printf("Last seen:         %s on %s by %s\n", Local(e->LastSeen).c_str(),
                    S(e->Workstation).c_str(), S(e->User).c_str());
        std::printf("Last sync:         %s\n", e->LastSync.isEmpty() ? "never" : Local(e->LastSync).c_str());
        std::printf("Programs:\n");
        // An unknown program list prints only the heading.
        if (e->Programs)
            for (const TFleetProgram& p : *e->Programs)
                std::printf("  %5d  %-32s %s\n", p.Id, S(p.Name).c_str(), VersionText(p.Version).c_str());
        std::printf("History:\n");
        // One line per event: local time, workstation, operation, program, old -> new version and
        // outcome.
        for (const TFleetEvent& ev : history)
            std::printf("  %s  %-12s %-14s %-24s %s -> %s  %s\n", Local(ev.Time).c_str(),
                        S(ev.Workstation).c_str(), S(ev.Operation).c_str(), S(ev.Program).c_str(),
                        VersionText(ev.OldVersion).c_str(), VersionText(ev.NewVersion).c_str(),
                        ev.Succeeded ? "success" : "failed");
    } catch (const TKestaError& e) {
        ctx.Error(TerminalText(e.Message));
        return ExitFailed;
    }
    return ExitDone;
}

// Options build a filter, the register returns the matching rows, and they are printed as JSON,
// CSV or a text table, in that order of precedence.
int ProductionLogVerb(TCliContext& ctx, const TArgs& input) {
    const char* usage = "production-log [--from WHEN] [--to WHEN] [--serial N] [--csv]";
    TArgs args = input;
    std::string from, to, serialText;
    bool csv = false;
    std::string why;
    const std::vector<TVerbOption> table = {{"--from", "WHEN", &from, nullptr},
                                            {"--to", "WHEN", &to, nullptr},
                                            {"--serial", "N", &serialText, nullptr},
                                            {"--csv", nullptr, nullptr, &csv}};
    if (!TakeVerbOptions(args, table, why))
        return ctx.Usage(why, usage);
    if (!args.empty())
        return ctx.Usage("production-log takes only options, not \"" + args[0] + "\"", usage);
    // The global --json and this verb's --csv choose the same output, so they cannot both be
    // given.
    if (csv && ctx.Json)
        return ctx.Usage("--csv and --json exclude each other", usage);
    TProductionFilter filter;
    // From is parsed as a start and to as an end, so a bare date covers the whole day at both ends
    // of the range.
    if (!from.empty() && !ParseWhen(from, false, filter.From))
        return ctx.Usage(
            "--from is a date as YYYY-MM-DD or a time as YYYY-MM-DDThh:mm:ss, not \"" + from + "\"", usage);
    if (!to.empty() && !ParseWhen(to, true, filter.To))
        return ctx.Usage("--to is a date as YYYY-MM-DD or a time as YYYY-MM-DDThh:mm:ss, not \"" + to + "\"",
                         usage);
    if (!serialText.empty()) {
        int64_t serial;
        if (!ParseSerial(serialText, serial))
            return ctx.Usage("--serial is a number from 0 to 4294967295, not \"" + serialText + "\"", usage);
        // Filter.Serial is set only when --serial is given.
        filter.Serial = serial;
    }
    TResultsSession session;
    if (int code = OpenRegister(ctx, session); code != ExitDone)
        return code;
    TFleetRegister reg(session.Db->Connection());
    std::vector<TProductionRow> rows;
    try {
        // Only the query can fail with TKestaError here; formatting runs outside the try.
        rows = reg.Production(filter);
    } catch (const TKestaError& e) {
        ctx.Error(TerminalText(e.Message));
        return ExitFailed;
    }
    // Each package becomes "file:sha256", joined by spaces. The CSV and text outputs both use
    // this.
    auto packagesText = [](const TProductionRow& r) {
        std::string s;
        for (const TProductionPackage& p : r.Packages)
            s += (s.empty() ? "" : " ") + S(p.File) + ":" + S(p.Sha256);
        return s;
    };
    // Packages become an array of file/sha256 objects. The manufacture date, memory test and error
    // become null when empty.
    if (ctx.Json) {
        std::string list;
        for (const TProductionRow& r : rows) {
            std::string packages;
            for (const TProductionPackage& p : r.Packages)
                packages += (packages.empty() ? "" : ",") +
                            TJsonObject().Add("file", S(p.File)).Add("sha256", S(p.Sha256)).Text();
            TJsonObject o;
            o.Add("time", S(r.Time)).Add("workstation", S(r.Workstation)).Add("user", S(r.User));
            char serial[16];
            std::snprintf(serial, sizeof serial, "%05lld", static_cast<long long>(r.Serial));
            o.Add("serial", serial);
            AddText(o, "manufactureDate", r.ManufactureDate);
            o.Add("hardwareVersion", r.HardwareVersion).Add("operation", S(r.Operation));
            o.AddRaw("packages", "[" + packages + "]");
            AddText(o, "memoryTest", r.MemoryTest);
            o.Add("outcome", r.Succeeded ? "success" : "failed");
            AddText(o, "error", r.Error);
            list += (list.empty() ? "" : ",") + o.Text();
        }
        std::cout << "{\"rows\":[" << list << "]}\n";
        return ExitDone;
    }
    if (csv) {
        std::cout
            << "time,workstation,user,serial,manufactureDate,hardwareVersion,operation,packages,memoryTest,"
               "outcome,error\n";
        // Free-text fields go through CsvField, and the serial is zero-padded as in the other
        // views.
        for (const TProductionRow& r : rows) {
            char serial[16];
            std::snprintf(serial, sizeof serial, "%05lld", static_cast<long long>(r.Serial));
            std::cout << CsvField(S(r.Time)) << "," << CsvField(S(r.Workstation)) << ","
                      << CsvField(S(r.User)) << "," << serial << "," << S(r.ManufactureDate) << ","
                      << r.HardwareVersion << "," << CsvField(S(r.Operation)) << ","
                      << CsvField(packagesText(r)) << "," << S(r.MemoryTest) << ","
                      << (r.Succeeded ? "success" : "failed") << "," << CsvField(S(r.Error)) << "\n";
        }
        return ExitDone;
    }
    // Only the text output says so; JSON gives {"rows":[]} and CSV gives just the header.
    if (rows.empty()) {
        std::cout << "No production writes logged.\n";
        return ExitDone;
    }
    // An outcome of "FAILED" is written in capitals, "-" appears when no memory test ran, and the
    // error follows after two spaces only when there is one.
    for (const TProductionRow& r : rows)
        std::printf("%s  %05lld  %-13s %-8s %-7s %s%s\n", Local(r.Time).c_str(),
                    static_cast<long long>(r.Serial), S(r.Operation).c_str(),
                    r.Succeeded ? "success" : "FAILED",
                    r.MemoryTest.isEmpty() ? "-" : S(r.MemoryTest).c_str(), packagesText(r).c_str(),
                    r.Error.isEmpty() ? "" : ("  " + S(r.Error)).c_str());
    return ExitDone;
}
