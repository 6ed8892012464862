// kestactl build-fpga and extract-ldr: the system software's file work, no detector needed.
#include "Json.h"
#include "SystemFiles.h"
#include "VerbOptions.h"
#include "Verbs.h"

#include <iostream>

namespace {

// Prints either a JSON object with the file and its byte count or a plain sentence; it always
// returns ExitDone.
int Report(TCliContext& ctx, const std::string& path, size_t bytes) {
    if (ctx.Json)
        std::cout << TJsonObject().Add("file", path).Add("bytes", int64_t(bytes)).Text() << "\n";
    else
        std::cout << "Wrote " << bytes << " bytes to " << path << "\n";
    return ExitDone;
}

} // namespace

int BuildFpgaVerb(TCliContext& ctx, const TArgs& input) {
    const char* usage = "build-fpga FILE.rbf --version N -o FILE.arc";
    TArgs args = input;
    std::string out, versionText, why;
    // version starts at -1 because NumberOption leaves it unchanged when --version is absent, and
    // the check below then asks for it.
    int64_t version = -1;
    if (!TakeVerbArgs(args, {{"-o", "FILE", &out, nullptr}, {"--version", "N", &versionText, nullptr}}, why))
        return ctx.Usage(why, usage);
    if (!NumberOption(versionText, 0, 0xFFFF, version))
        return ctx.Usage("the version is a number from 0 to 65535", usage);
    std::string in;
    // With no word left, in stays empty and the check below rejects it.
    if (!OneWord(args, in))
        return ctx.Usage("build-fpga takes one bitstream", usage);
    if (in.empty() || out.empty() || version < 0)
        return ctx.Usage("build-fpga needs a bitstream, a version and an output file", usage);
    // The byte count reported is the size of the record returned.
    TByteVec record = BuildFpgaRecord(in, uint16_t(version), out);
    return Report(ctx, out, record.size());
}

int ExtractLdrVerb(TCliContext& ctx, const TArgs& input) {
    const char* usage = "extract-ldr PKG.spg -o FILE.ldr";
    TArgs args = input;
    std::string out, why;
    if (!TakeVerbArgs(args, {{"-o", "FILE", &out, nullptr}}, why))
        return ctx.Usage(why, usage);
    std::string in;
    if (!OneWord(args, in))
        return ctx.Usage("extract-ldr takes one package", usage);
    if (in.empty() || out.empty())
        return ctx.Usage("extract-ldr needs a package and an output file", usage);
    TByteVec loader = ExtractLoader(in);
    // Unlike build-fpga, the loader is written here; a write failure is the only error reported.
    if (!SaveFileWhole(loader, out)) {
        ctx.Error("cannot write " + out);
        return ExitFailed;
    }
    return Report(ctx, out, loader.size());
}
