// kestactl map: memory 1 record by record in chain order, live or removed, with the dead bytes,
// the free tail and what packing would win; as a table, as JSON, and as a picture.
#include "ArcDefs.h"
#include "CachedSource.h"
#include "FlawRecord.h"
#include "Format.h"
#include "Json.h"
#include "MemoryMap.h"
#include "MemoryMapPicture.h"
#include "TerminalPrompter.h"
#include "VerbOptions.h"
#include "Verbs.h"

#include <QFile>

#include <cstdio>
#include <filesystem>
#include <iostream>

namespace {

// One object per record, in map order, with a comma before each but the first. The numeric address
// and length go out as JSON integers.
std::string RecordsJson(const TMemoryMap& map) {
    std::string records = "[";
    for (size_t i = 0; i < map.Records.size(); ++i) {
        const TMapRecord& r = map.Records[i];
        TJsonObject o;
        o.Add("address", r.Address)
            .Add("length", r.Length)
            .Add("kind", MapKindName(r.Kind))
            .Add("programId", int(r.ProgramId))
            .Add("version", int(r.Version))
            .Add("state", r.Live ? "live" : "removed");
        records += (i ? "," : "") + o.Text();
    }
    return records + "]";
}

void PrintTable(const TMemoryMap& map) {
    std::printf("%-10s  %10s  %-8s  %7s  %7s  %s\n", "address", "length", "kind", "program", "version",
                "state");
    for (const TMapRecord& r : map.Records)
        std::printf("%-10s  %10u  %-8s  %7u  %7s  %s\n", FormatHex(r.Address).c_str(), r.Length,
                    MapKindName(r.Kind), unsigned(r.ProgramId), FormatVersion(r.Version).c_str(),
                    r.Live ? "live" : "removed");
    // Totals come after the rows. They are cast to long long to match %lld, whatever the map's own
    // types are.
    std::printf("\n%-20s %lld\n%-20s %lld\n%-20s %lld\n%-20s %lld\n", "live bytes:", (long long)map.LiveBytes,
                "dead bytes:", (long long)map.DeadBytes, "tail free:", (long long)map.TailFree(),
                "packing would win:", (long long)map.DefragGain());
    // When the tail is not erased, the tail-free figure cannot be used as it stands, so a note
    // follows the totals.
    if (map.DirtyTail)
        std::printf("the memory behind the end mark is not erased: nothing fits there until it is packed\n");
}

} // namespace

int MapVerb(TCliContext& ctx, const TArgs& input) {
    const char* usage = "map [-o FILE.png]";
    TArgs args = input;
    std::string picture, why;
    // Only -o is taken; any word left over is refused.
    if (!TakeVerbOptions(args, {{"-o", "FILE.png", &picture, nullptr}}, why))
        return ctx.Usage(why, usage);
    if (!args.empty())
        return ctx.Usage("unknown argument '" + args.front() + "'", usage);

    if (int attached = ctx.Attach(); attached != ExitDone)
        return attached;
    // A damaged chain is what a map is for: only the memory's size must be known.
    TArcFlash& memory = ctx.Detector.ArcFlash[1];
    // A size of zero or less means memory 1's size is unknown. The attach error is shown when it
    // has an id; otherwise a fixed text is shown.
    if (memory.Size <= 0) {
        ctx.Error(ctx.Detector.AttachError().Id.empty() ? "the size of the detector's memory 1 is not known"
                                                        : TerminalText(ctx.Detector.AttachError()));
        return ExitFailed;
    }
    // The archive definitions are built on first use in the process and reused afterwards.
    if (ArcDefsList.empty())
        BuildArcDefsList(DecodeFlawRecord);
    TMemoryMap map;
    {
        TDetector::TOperation busy(ctx.Detector);
        TCachedSource reader(memory);
        TCachingScope caching(reader);
        map = ReadMemoryMap(reader, ListedInspectionArchive);
    }
    // A PNG that failed to save is removed. The error_code overload keeps a failing removal from
    // throwing, and the verb still reports the write error.
    if (!picture.empty() && !MemoryMapImage(map).save(QFile::decodeName(picture.c_str()), "PNG")) {
        std::error_code ec;
        std::filesystem::remove(picture, ec);
        ctx.Error("cannot write " + picture);
        return ExitFailed;
    }
    if (ctx.Json) {
        TJsonObject out;
        out.AddRaw("records", RecordsJson(map))
            .Add("deadBytes", map.DeadBytes)
            .Add("tailFree", map.TailFree())
            .Add("defragGain", map.DefragGain())
            .Add("dirtyTail", map.DirtyTail)
            .Add("damaged", map.Damaged);
        std::cout << out.Text() << "\n";
    } else {
        PrintTable(map);
        if (!picture.empty())
            std::cout << "Saved the map to " << picture << "\n";
    }
    // The partial map is printed first, then the damage is reported with ExitFailed. A script gets
    // both the records read before the damage and a failing exit code.
    if (map.Damaged) {
        // The records before the damage are shown, but the map is not whole.
        ctx.Error(TerminalText(map.Damage));
        return ExitFailed;
    }
    return ExitDone;
}
