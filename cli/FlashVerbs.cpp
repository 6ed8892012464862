// kestactl flash-fpga and flash-program: the developer panel's writes of the FPGA image and of a
// program image. They change the detector's system software, so like the identity writes they
// are factory work and ask for --factory.
#include "Defragmentation.h"
#include "DeviceCommands.h"
#include "Error.h"
#include "Format.h"
#include "FpgaWrite.h"
#include "Json.h"
#include "ProductionLog.h"
#include "ProgramImageWrite.h"
#include "TerminalPrompter.h"
#include "VerbOptions.h"
#include "Verbs.h"

#include <iostream>

namespace {

// Shared by both flash verbs. It is only reached after the other arguments have parsed, so a bad
// version or a missing file is reported before the missing --factory.
const char* FactoryRefusal =
    "this rewrites the detector's system software; add --factory to confirm factory work";

} // namespace

// Parses, requires --factory, then attaches with the program list. The write runs through
// ctx.LoggedWrite so the production log gets its row. Reading the new version back afterwards is
// best effort.
int FlashFpgaVerb(TCliContext& ctx, const TArgs& input) {
    const char* usage = "flash-fpga FILE.rbf|FILE.arc [--version N] [--yes] --factory";
    TArgs args = input;
    std::string versionText, why;
    int64_t version = 100; // the developer panel's default
    bool factory = false;
    TTerminalPrompter prompter;
    if (!TakeVerbArgs(args,
                      {{"--factory", nullptr, nullptr, &factory},
                       {"--yes", nullptr, nullptr, &prompter.AssumeYes, "-y"},
                       {"--version", "N", &versionText, nullptr}},
                      why))
        return ctx.Usage(why, usage);
    // The 0..65535 range keeps the later uint16_t(version) cast exact. For example, 70000 is
    // refused here rather than wrapped to 4464.
    if (!NumberOption(versionText, 0, 0xFFFF, version))
        return ctx.Usage("the version is a number from 0 to 65535", usage);
    std::string file;
    if (!OneWord(args, file))
        return ctx.Usage("flash-fpga takes one FPGA file", usage);
    // An empty name is refused on its own, after the count check.
    if (file.empty())
        return ctx.Usage("flash-fpga needs a bitstream or an FPGA image record", usage);
    if (!factory)
        return ctx.Usage(FactoryRefusal, usage);
    // Any code other than ExitDone, with its message already printed by AttachPrograms, becomes
    // the verb's exit code.
    int opened = ctx.AttachPrograms();
    if (opened != ExitDone)
        return opened;
    TQuietDefragWaiter waiter;
    // The prompter lets --yes answer the install's questions. The backup folder receives records
    // removed from the detector.
    TInstallEnv env = ctx.Detector.InstallEnv(prompter, waiter, ctx.Language, ctx.Verify, ctx.BackupDir());
    // The row is built from the identity read at attach, before anything is written. The third
    // member gives the failure text from the prompter's last error.
    TLoggedWrite logged{ProductionRowFor(ctx.Detector.DevInfo, "flash-fpga", {file}),
                        [&] { return RunFpgaWrite(env, file, uint16_t(version)); },
                        [&] { return prompter.LastError; },
                        {}};
    if (!ctx.LoggedWrite(std::move(logged)))
        return ExitFailed;
    // The detector shows the new image's version in its identity once it has taken it up; one
    // still restarting does not answer yet, which leaves the write no less done.
    std::string shown;
    // A detector still restarting makes the query throw TKestaError. That is swallowed, shown
    // stays empty, and both outputs leave the version out.
    try {
        shown = FormatVersion(QueryDeviceInfo(ctx.Usb).FPGAVersion);
    } catch (const TKestaError&) {
    }
    if (ctx.Json) {
        TJsonObject o;
        o.Add("written", true);
        if (!shown.empty())
            o.Add("fpga_version", shown);
        std::cout << o.Text() << "\n";
    } else {
        std::cout << TerminalText(TMessage("IDS_FpgaWritten"))
                  << (shown.empty() ? std::string()
                                    : " " + TerminalText(TMessage("IDS_FpgaVersionShown", {shown})))
                  << "\n";
    }
    return ExitDone;
}

// Unlike flash-fpga, this verb attaches without insisting on the program list. It only needs an
// identity, and it reports where in the detector's memory the image was written.
int FlashProgramVerb(TCliContext& ctx, const TArgs& input) {
    const char* usage = "flash-program --id N FILE.ldr [--yes] --factory";
    TArgs args = input;
    std::string idText, why;
    // -1 marks that no id was taken; the check below refuses it together with a missing file.
    int64_t id = -1;
    bool factory = false;
    TTerminalPrompter prompter;
    if (!TakeVerbArgs(args,
                      {{"--factory", nullptr, nullptr, &factory},
                       {"--yes", nullptr, nullptr, &prompter.AssumeYes, "-y"},
                       {"--id", "N", &idText, nullptr}},
                      why))
        return ctx.Usage(why, usage);
    if (!NumberOption(idText, 0, 0xFFFF, id))
        return ctx.Usage("the program id is a number from 0 to 65535", usage);
    std::string file;
    if (!OneWord(args, file))
        return ctx.Usage("flash-program takes one image file", usage);
    if (file.empty() || id < 0)
        return ctx.Usage("flash-program needs --id and an image file", usage);
    if (!factory)
        return ctx.Usage(FactoryRefusal, usage);
    int attached = ctx.Attach();
    if (attached != ExitDone)
        return attached;
    TDetector& d = ctx.Detector;
    // A failed attach prints its own error. A detector that answered but has no identity gets the
    // general refusal.
    if (!d.HasIdentity()) {
        ctx.Error(d.State() == TAttachState::Failed ? TerminalText(d.AttachError())
                                                    : "the detector is not ready for service work");
        return ExitFailed;
    }
    // The journal is kept per detector, in the journal folder under its serial number.
    TJournalPlace journal{d.JournalFolder, d.DevInfo.SerialNo, {}};
    std::optional<TImageTarget> written;
    // The lambda keeps the chosen target for printing, and reports success as whether a target
    // came back.
    TLoggedWrite logged{ProductionRowFor(d.DevInfo, "flash-program", {file}),
                        [&] {
                            written = RunProgramImageWrite(d.Usb, d.Programs.StoreView.get(), d.DevInfo,
                                                           prompter, uint16_t(id), file, ctx.Verify, journal);
                            return written.has_value();
                        },
                        [&] { return prompter.LastError; },
                        {}};
    if (!ctx.LoggedWrite(std::move(logged)))
        return ExitFailed;
    // JSON gives memory and address as numbers; the text line shows the address in hex.
    if (ctx.Json)
        std::cout << TJsonObject()
                         .Add("memory", int64_t(written->MemID))
                         .Add("address", int64_t(written->Address))
                         .Text()
                  << "\n";
    else
        std::cout << "Image written to memory " << written->MemID << " at " << FormatHex(written->Address)
                  << ".\n";
    return ExitDone;
}
