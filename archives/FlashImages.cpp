/*
 * Saves both device memories as image files in a folder. It checks the folder and sizes first,
 * reads each memory whole into a buffer and writes it, synced, under a temporary name. Both
 * temporaries are renamed to their final names only after both files are complete. A TPartials
 * guard deletes the temporary files when anything throws before the renames.
 */
#include "FlashImages.h"

#include "Error.h"
#include "UsbConnection.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* PartialSuffix = ".partial";

[[noreturn]] void WriteFailed(const std::string& path, const std::string& why) {
    throw TKestaError(TMessage("IDS_ImageWriteFailed", {path}, why));
}

// The whole buffer on disk before the file is closed, so a rename afterwards shows a complete file.
void WriteWhole(const std::string& path, const TByteVec& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        WriteFailed(path, std::strerror(errno));
    // errno is taken before fclose, which may change it, so the first failure is the one reported.
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0 &&
              ::fsync(fileno(f)) == 0;
    int error = errno;
    // The file is closed even after a failed write.
    ok = std::fclose(f) == 0 && ok;
    if (!ok)
        WriteFailed(path, std::strerror(error ? error : errno));
}

// Removes the temporary files left when a download stops early; after the renames there are none.
class TPartials {
public:
    // Removal errors are ignored; after the renames these names no longer exist.
    ~TPartials() {
        for (const std::string& p : Paths) {
            std::error_code ec;
            fs::remove(p, ec);
        }
    }
    void Add(std::string path) { Paths.push_back(std::move(path)); }

private:
    std::vector<std::string> Paths;
};

} // namespace

std::string FlashImagePath(const std::string& folder, int memory) {
    return (fs::path(folder) / ("ArcFlash" + std::to_string(memory) + ".image")).string();
}

void CheckFlashImageFolder(const std::string& folder) {
    if (folder.empty())
        throw TKestaError(TMessage("IDS_ImageFolderEmpty"));
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        throw TKestaError(TMessage("IDS_ImageFolderMissing", {folder}));
}

void CheckFlashImageTarget(const std::array<uint32_t, 2>& sizes, const std::string& folder) {
    CheckFlashImageFolder(folder);
    // Each size must lie between 1 and MaxImageBytes; the message names the memory and its size.
    for (size_t m = 0; m < sizes.size(); ++m)
        if (sizes[m] == 0 || sizes[m] > MaxImageBytes)
            throw TKestaError(
                TMessage("IDS_ImageSizeInvalid", {std::to_string(m), std::to_string(sizes[m])}));
}

void DownloadFlashImages(TUSBConnection& usb, const std::array<uint32_t, 2>& sizes, const std::string& folder,
                         const TFlashImageProgress& progress) {
    CheckFlashImageTarget(sizes, folder);
    TPartials partials;
    std::error_code ec;
    std::array<std::string, 2> finals, temporaries;
    for (int m = 0; m < 2; ++m) {
        finals[m] = FlashImagePath(folder, m);
        temporaries[m] = finals[m] + PartialSuffix;
        TByteVec bytes(sizes[size_t(m)]);
        usb.ReadData(bytes, 0, uint16_t(m), progress.Current);
        // Listed before writing, so a half-written file is removed too.
        partials.Add(temporaries[m]);
        WriteWhole(temporaries[m], bytes);
        if (progress.Total)
            progress.Total((m * 100 + 100) / 2);
    }
    for (int m = 0; m < 2; ++m) {
        fs::rename(temporaries[m], finals[m], ec);
        if (ec)
            WriteFailed(finals[m], ec.message());
    }
}
