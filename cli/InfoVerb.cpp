// kestactl info: presence, readiness and the detector's identity as the window shows it.
#include "Detector.h"
#include "Format.h"
#include "Identity.h"
#include "JournalReport.h"
#include "Json.h"
#include "TerminalPrompter.h"
#include "Verbs.h"

#include <cstdio>
#include <iostream>

// Exit codes: ExitDone whenever the detector answered, even when it is not ready for service work.
// ExitFailed only when the attach itself failed. Any other code from ctx.Attach is passed through
// unchanged.
int InfoVerb(TCliContext& ctx, const TArgs& args) {
    if (!args.empty())
        return ctx.Usage("info takes no arguments", "info");
    int attached = ctx.Attach();
    if (attached != ExitDone)
        return attached;
    const TDetector& detector = ctx.Detector;
    // ctx.Attach returning ExitDone does not rule out a failed attach. So the state is checked
    // here, and this is the only case where info itself fails.
    if (detector.State() == TAttachState::Failed) {
        ctx.Error(TerminalText(detector.AttachError()));
        return ExitFailed;
    }
    // Without an identity record the memory geometry is unknown, so only presence is reported. It
    // still counts as success, in both text and JSON form.
    if (!detector.HasIdentity()) {
        if (ctx.Json)
            std::cout << TJsonObject().Add("present", true).Add("ready", false).Text() << "\n";
        else
            std::cout << "Detector: present, not ready for service work\n";
        return ExitDone;
    }
    const TDeviceInfo& info = detector.DevInfo;
    TDeviceIdentity id = DescribeIdentity(info);
    if (ctx.Json) {
        TJsonObject o;
        o.Add("present", true).Add("ready", true).Add("systemProgram", info.HasSystemProgram());
        // The identity members are written only when a system program is installed. JSON readers
        // must treat serial and the versions as optional, while the page and flash sizes are
        // always there.
        if (info.HasSystemProgram()) {
            o.Add("serial", id.Serial)
                .Add("manufactureDate", id.ManufactureDate)
                .Add("loaderVersion", id.LoaderVersion)
                .Add("fpgaVersion", id.FPGAVersion)
                .Add("hardwareVersion", id.HardwareVersion);
        }
        o.Add("pageSize0", info.PageSize[0])
            .Add("pageSize1", info.PageSize[1])
            .Add("flashSize0", info.FlashSize[0])
            .Add("flashSize1", info.FlashSize[1])
            .Add("geometryPlausible", GeometryPlausible(info));
        // Both flags are inverted so that true reads as good: a whole system record and a present
        // FPGA image.
        if (info.HasSystemProgram())
            o.Add("systemRecordWhole", !detector.SystemRecordCut)
                .Add("fpgaImagePresent", !detector.FpgaImageMissing);
        // ReportInterrupted leaves the string empty when no operation was cut off. In that case
        // the "interrupted" member is left out entirely rather than written as null.
        std::string interrupted;
        ReportInterrupted(ctx, &interrupted);
        if (!interrupted.empty())
            o.AddRaw("interrupted", interrupted);
        std::cout << o.Text() << "\n";
        return ExitDone;
    }
    std::printf("Detector:          present, ready\n");
    if (info.HasSystemProgram()) {
        std::printf("Serial number:     %s\n", id.Serial.c_str());
        std::printf("Manufacture date:  %s\n", id.ManufactureDate.c_str());
        std::printf("Loader version:    %s\n", id.LoaderVersion.c_str());
        std::printf("FPGA version:      %s\n", id.FPGAVersion.c_str());
        std::printf("Hardware version:  %u\n", id.HardwareVersion);
    } else {
        std::printf("System program:    not installed (no identity or program list to show)\n");
    }
    std::printf("Memory 0 (system): page %u bytes, %s kB\n", info.PageSize[0],
                FormatKB(info.FlashSize[0]).c_str());
    std::printf("Memory 1 (programs): page %u bytes, %s kB\n", info.PageSize[1],
                FormatKB(info.FlashSize[1]).c_str());
    // A system software report takes precedence. The attach error is printed only when there is no
    // report, the state is NoSystem, and the error carries an id.
    TMessage system = detector.SystemSoftwareReport();
    if (!system.Id.empty())
        std::printf("\n%s\n", TerminalText(system).c_str());
    else if (detector.State() == TAttachState::NoSystem && !detector.AttachError().Id.empty())
        std::printf("\n%s\n", TerminalText(detector.AttachError()).c_str());
    // Flushes the printf output before ReportInterrupted writes its report through std::cout.
    std::fflush(stdout);
    ReportInterrupted(ctx, nullptr);
    return ExitDone;
}
