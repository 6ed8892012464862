// kestactl screenshot: the detector's display into a BMP or PNG file.
#include "DeviceCommands.h"
#include "Json.h"
#include "Screen.h"
#include "ScreenBmp.h"
#include "TerminalPrompter.h"
#include "VerbOptions.h"
#include "Verbs.h"

#include <QFile>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>

namespace {

// The QImage reads the pixels straight from image.Rgb, three bytes per pixel with no padding at
// the ends of rows (stride Width * 3), so image must stay alive while picture is saved.
bool SavePng(const TScreenImage& image, const std::string& path, std::string& error) {
    QImage picture(image.Rgb.data(), image.Width, image.Height, image.Width * 3, QImage::Format_RGB888);
    if (picture.save(QFile::decodeName(path.c_str()), "PNG"))
        return true;
    error = "cannot write the file";
    std::error_code ec;
    // The error_code overload keeps remove from throwing; a partly written file is deleted, and a
    // file that was never created is no error here.
    std::filesystem::remove(path, ec);
    return false;
}

} // namespace

int ScreenshotVerb(TCliContext& ctx, const TArgs& input) {
    const char* usage = "screenshot -o FILE.bmp|FILE.png";
    TArgs args = input;
    std::string path, why;
    if (!TakeVerbArgs(args, {{"-o", "FILE", &path, nullptr}}, why))
        return ctx.Usage(why, usage);
    if (path.empty() || !args.empty())
        return ctx.Usage("screenshot needs an output file", usage);
    // The extension is compared in lower case, so "shot.PNG" gives ".png" and is accepted.
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // As in the window, a name without an extension is saved as a BMP file.
    if (ext.empty()) {
        // For example "shot" becomes "shot.bmp", and the printed path shows the added extension.
        path += ".bmp";
        ext = ".bmp";
    }
    if (ext != ".bmp" && ext != ".png")
        return ctx.Usage("the screenshot is saved as .bmp or .png", usage);

    int attached = ctx.Attach();
    if (attached != ExitDone)
        return attached;
    TScreenImage image;
    {
        // The braces end busy's lifetime right after the two detector calls, before the file is
        // written.
        TDetector::TOperation busy(ctx.Detector);
        if (!QueryScreenShotsSupported(ctx.Usb)) {
            ctx.Error(TerminalText(TMessage("IDS_ScreenShotsIsNotSupported")));
            return ExitFailed;
        }
        image = ReadScreen(ctx.Usb);
    }
    std::string error;
    // Only ".png" and ".bmp" get this far, so anything other than ".png" is written as BMP.
    bool saved = ext == ".png" ? SavePng(image, path, error) : SaveScreenBmp(image, path, error);
    if (!saved) {
        ctx.Error(TerminalText(TMessage("IDS_ScreenShotSaveError", {path}, error)));
        return ExitFailed;
    }
    if (ctx.Json)
        std::cout
            << TJsonObject().Add("file", path).Add("width", image.Width).Add("height", image.Height).Text()
            << "\n";
    else
        std::cout << "Saved the " << image.Width << " x " << image.Height << " screenshot to " << path
                  << "\n";
    return ExitDone;
}
