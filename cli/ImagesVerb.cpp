// kestactl images: both device memories copied byte for byte into a folder.
#include "FlashImages.h"
#include "Json.h"
#include "TerminalPrompter.h"
#include "Verbs.h"

#include <iostream>
#include <unistd.h>

int ImagesVerb(TCliContext& ctx, const TArgs& args) {
    if (args.size() != 1)
        return ctx.Usage("images takes one folder", "images DIR");
    const std::string& folder = args[0];
    // The folder is refused before the detector is touched.
    CheckFlashImageFolder(folder);
    int attached = ctx.Attach();
    if (attached != ExitDone)
        return attached;
    TDetector& d = ctx.Detector;
    if (!d.HasIdentity()) {
        // The memory sizes come from the identity record.
        ctx.Error(d.State() == TAttachState::Failed ? TerminalText(d.AttachError())
                                                    : "the detector is not ready for service work");
        return ExitFailed;
    }
    std::array<uint32_t, 2> sizes{d.DevInfo.FlashSize[0], d.DevInfo.FlashSize[1]};
    TTerminalPrompter terminal;
    {
        TDetector::TOperation busy(d);
        DownloadFlashImages(
            d.Usb, sizes, folder,
            {[&](int p) { terminal.SetItemProgress(p); }, [&](int p) { terminal.SetTotalProgress(p); }});
    }
    // The progress line is drawn on a terminal only.
    if (isatty(STDERR_FILENO))
        std::cerr << "\n";
    if (ctx.Json) {
        std::string list;
        for (int m = 0; m < 2; ++m) {
            TJsonObject image;
            image.Add("memory", m).Add("file", FlashImagePath(folder, m)).Add("bytes", sizes[m]);
            list += (m ? "," : "") + image.Text();
        }
        std::cout << TJsonObject().AddRaw("images", "[" + list + "]").Text() << "\n";
        return ExitDone;
    }
    for (int m = 0; m < 2; ++m)
        std::cout << FlashImagePath(folder, m) << ": " << sizes[m] << " bytes of memory " << m << "\n";
    return ExitDone;
}
