// kestactl sim: create a simulated detector in a folder and change its state between runs.
#include "SimFlawRecords.h"
#include "SimStore.h"
#include "Verbs.h"

#include <iostream>

namespace {

// Loads the folder's device, applies change and saves it again; the comma operator runs change
// before SaveSimDevice. change cannot fail, so error always comes from the load or the save that
// failed.
int Change(TCliContext& ctx, const std::string& dir, void (*change)(TSimDevice&)) {
    std::string error;
    auto device = LoadSimDevice(dir, error);
    if (!device || (change(*device), !SaveSimDevice(*device, dir, error))) {
        ctx.Error(error);
        return ExitFailed;
    }
    return ExitDone;
}

// Generated inspection records in the archive of an installed flaw-detector program; the C-scans
// shrink until the records fit the archive area.
int FillArchive(TCliContext& ctx, const TArgs& args, const char* usage) {
    // The options start after the action and the folder and are read as name-value pairs. An
    // unpaired last word is never read by the loop, and the size check below then rejects it.
    TArgs rest(args.begin() + 2, args.end());
    std::string program, records;
    for (size_t i = 0; i + 1 < rest.size(); i += 2) {
        if (rest[i] == "--program")
            program = rest[i + 1];
        else if (rest[i] == "--records")
            records = rest[i + 1];
        else
            return ctx.Usage("unknown option '" + rest[i] + "'", usage);
    }
    int64_t count = 0;
    // Exactly four option words are needed, so both options must be given; the record count must
    // be from 0 to 1000000.
    if (rest.size() != 4 || (program != "impedance" && program != "eddy") || !ParseNumber(records, count) ||
        count < 0 || count > 1000000)
        return ctx.Usage("sim fill-archive takes --program impedance|eddy and --records N", usage);
    // This id is also the program number printed in the result line.
    uint16_t id = program == "impedance" ? 32 : 33;
    std::string error;
    auto device = LoadSimDevice(args[1], error);
    if (!device) {
        ctx.Error(error);
        return ExitFailed;
    }
    // C-scan sizes are tried from largest to smallest, ending with {0, 0}. For example, if the 48
    // x 32 chain is too big and 24 x 16 fits, the loop stops at 24 x 16. If none fits, filled
    // stays false and the error from the last attempt is reported.
    const int sizes[][2] = {{48, 32}, {24, 16}, {16, 12}, {0, 0}};
    bool filled = false;
    for (const auto& size : sizes) {
        TSimBytes chain = SimInspectionChain(SimGeneratedInspections(id, int(count), size[0], size[1]));
        // The records always go into archive 2.
        if (SimFillArchive(*device, id, 2, chain, error)) {
            filled = true;
            break;
        }
    }
    if (!filled || !SaveSimDevice(*device, args[1], error)) {
        ctx.Error(error);
        return ExitFailed;
    }
    std::cout << count << " inspection records in archive 2 of program " << id << "\n";
    return ExitDone;
}

} // namespace

int SimVerb(TCliContext& ctx, const TArgs& args) {
    const char* usage =
        "sim init DIR [--preset factory-fresh|system|demo|damaged-record] | sim plug|unplug|ready|not-ready "
        "DIR | "
        "sim screenshots on|off DIR | sim fault DIR timeout|short|unplug|corrupt N | sim corrupt-chain DIR | "
        "sim fill-archive DIR --program impedance|eddy --records N";
    // Every action needs at least two words: the action and a folder, or "on"/"off" for
    // screenshots.
    if (args.size() < 2)
        return ctx.Usage("sim needs an action and a folder", usage);
    const std::string& action = args[0];
    if (action == "init") {
        std::string preset = "demo";
        // Only two forms are accepted: "init DIR" with the demo preset, or "init DIR --preset
        // NAME". Three words, or four without "--preset", fall to the usage error.
        if (args.size() == 4 && args[2] == "--preset")
            preset = args[3];
        else if (args.size() != 2)
            return ctx.Usage("sim init takes a folder and an optional --preset", usage);
        std::string error;
        if (!InitSimFolder(args[1], preset, error)) {
            ctx.Error(error);
            return ExitFailed;
        }
        std::cout << "Simulated detector '" << preset << "' created in " << args[1] << "\n";
        return ExitDone;
    }
    // A two-word action that is not one of these falls through to the later checks, and in the end
    // to "unknown sim action".
    if (args.size() == 2) {
        const std::string& dir = args[1];
        if (action == "plug")
            return Change(ctx, dir, [](TSimDevice& d) { d.Settings.Plugged = true; });
        if (action == "unplug")
            return Change(ctx, dir, [](TSimDevice& d) { d.Settings.Plugged = false; });
        if (action == "ready")
            return Change(ctx, dir, [](TSimDevice& d) { d.Settings.Ready = true; });
        if (action == "not-ready")
            return Change(ctx, dir, [](TSimDevice& d) { d.Settings.Ready = false; });
        if (action == "corrupt-chain")
            return Change(ctx, dir, [](TSimDevice& d) { d.CorruptChain(); });
    }
    if (action == "fill-archive")
        return FillArchive(ctx, args, usage);
    // Here the state comes before the folder: "sim screenshots on DIR".
    if (action == "screenshots" && args.size() == 3 && (args[1] == "on" || args[1] == "off")) {
        if (args[1] == "on")
            return Change(ctx, args[2], [](TSimDevice& d) { d.Settings.ScreenShots = true; });
        return Change(ctx, args[2], [](TSimDevice& d) { d.Settings.ScreenShots = false; });
    }
    // Each fault is appended to the device's list, so faults added in several runs build up in the
    // saved device.
    if (action == "fault" && args.size() == 4) {
        int64_t n;
        if (!ParseNumber(args[3], n) || n < 1)
            return ctx.Usage("the transfer number counts from 1", usage);
        TSimFault fault;
        // n was checked to be at least 1, so the cast keeps its value.
        fault.Transfer = uint64_t(n);
        if (args[2] == "timeout")
            fault.Kind = TSimFaultKind::Timeout;
        else if (args[2] == "short")
            fault.Kind = TSimFaultKind::ShortAnswer;
        else if (args[2] == "unplug")
            fault.Kind = TSimFaultKind::Unplug;
        else if (args[2] == "corrupt")
            fault.Kind = TSimFaultKind::CorruptWrite;
        else
            return ctx.Usage("unknown fault '" + args[2] + "'", usage);
        std::string error;
        auto device = LoadSimDevice(args[1], error);
        if (!device) {
            ctx.Error(error);
            return ExitFailed;
        }
        device->Faults.push_back(fault);
        if (!SaveSimDevice(*device, args[1], error)) {
            ctx.Error(error);
            return ExitFailed;
        }
        return ExitDone;
    }
    return ctx.Usage("unknown sim action '" + action + "'", usage);
}
