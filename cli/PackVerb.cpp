// kestactl pack: builds a package ("*.pkg", "*.spg") or an FPGA image record ("*.arc") from a text
// manifest (format in programs/PackageManifest.h). The output depends only on the manifest and the
// files it names, so packages can be rebuilt byte for byte.
#include "Json.h"
#include "PackageManifest.h"
#include "StreamFiles.h"
#include "VerbOptions.h"
#include "Verbs.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

int PackVerb(TCliContext& ctx, const TArgs& input) {
    const char* usage = "pack MANIFEST -o FILE";
    TArgs args = input;
    std::string outPath, why;
    if (!TakeVerbArgs(args, {{"-o", "FILE", &outPath, nullptr}}, why))
        return ctx.Usage(why, usage);
    std::string manifestPath;
    if (!OneWord(args, manifestPath))
        return ctx.Usage("pack takes one manifest", usage);
    if (manifestPath.empty() || outPath.empty())
        return ctx.Usage("pack needs a manifest and an output file", usage);
    std::ifstream in(manifestPath, std::ios::binary);
    if (!in) {
        ctx.Error("cannot read " + manifestPath);
        return ExitFailed;
    }
    std::stringstream text;
    text << in.rdbuf();
    TPackageManifest manifest;
    std::string error;
    if (!ParseManifest(text.str(), manifest, error)) {
        ctx.Error(manifestPath + ": " + error);
        return ExitFailed;
    }
    TArcStream out;
    std::string folder = std::filesystem::path(manifestPath).parent_path().string();
    if (!BuildPackage(manifest, folder.empty() ? "." : folder, out.Bytes, error)) {
        ctx.Error(manifestPath + ": " + error);
        return ExitFailed;
    }
    if (!SaveFile(out, outPath)) {
        ctx.Error("cannot write " + outPath);
        return ExitFailed;
    }
    if (ctx.Json)
        std::cout << TJsonObject().Add("file", outPath).Add("bytes", int64_t(out.Bytes.size())).Text()
                  << "\n";
    else
        std::cout << "Wrote " << out.Bytes.size() << " bytes to " << outPath << "\n";
    return ExitDone;
}
