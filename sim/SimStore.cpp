/*
 * Keeps a simulated detector in a folder between runs. LoadSimDevice reads device.conf line by
 * line into the device's settings and pending faults, then fills both memories from memory0.bin
 * and memory1.bin. SaveSimDevice writes them back and appends the commands and violations logged
 * in the device to their logs, clearing those lists. Memories and settings go through a .tmp copy
 * that is renamed into place. TSimSession ties one folder's device to the simulated USB table from
 * Open until its destructor saves and unbinds it.
 */
#include "SimStore.h"

#include "SimUsb.h"

#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Gives the kind names ParseFault reads; the return after the switch covers values outside the
// enumerators.
const char* FaultName(TSimFaultKind k) {
    switch (k) {
    case TSimFaultKind::Timeout:
        return "timeout";
    case TSimFaultKind::ShortAnswer:
        return "short";
    case TSimFaultKind::Unplug:
        return "unplug";
    case TSimFaultKind::CorruptWrite:
        return "corrupt";
    }
    return "timeout";
}

// Reads "kind:transfer": "unplug:12" gives Unplug at transfer 12. An unknown kind or a missing
// colon returns false; a non-numeric transfer makes std::stoull throw, which LoadSimDevice reports
// as a bad value.
bool ParseFault(const std::string& text, TSimFault& fault) {
    auto colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    std::string kind = text.substr(0, colon);
    if (kind == "timeout")
        fault.Kind = TSimFaultKind::Timeout;
    else if (kind == "short")
        fault.Kind = TSimFaultKind::ShortAnswer;
    else if (kind == "unplug")
        fault.Kind = TSimFaultKind::Unplug;
    else if (kind == "corrupt")
        fault.Kind = TSimFaultKind::CorruptWrite;
    else
        return false;
    fault.Transfer = std::stoull(text.substr(colon + 1));
    return true;
}

bool ReadFile(const fs::path& path, TSimBytes& out, size_t size) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // Pre-filled with 0xFF, so a file shorter than size leaves the remaining bytes at 0xFF; a
    // longer file is read only up to size.
    out.assign(size, 0xFF);
    in.read(reinterpret_cast<char*>(out.data()), std::streamsize(size));
    return true;
}

bool WriteFile(const fs::path& path, const TSimBytes& bytes) {
    // The rename replaces path only after the whole write succeeded, so a failed write leaves the
    // previous file as it was.
    fs::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size())))
            return false;
    }
    // The inner scope has already closed the stream, flushing it, before the rename.
    std::error_code ec;
    fs::rename(tmp, path, ec);
    return !ec;
}

} // namespace

std::unique_ptr<TSimDevice> LoadSimDevice(const std::string& dir, std::string& error) {
    fs::path conf = fs::path(dir) / "device.conf";
    std::ifstream in(conf);
    if (!in) {
        error = "no simulated detector in " + dir + " (create one with: kestactl sim init " + dir + ")";
        return nullptr;
    }
    auto device = std::make_unique<TSimDevice>();
    TSimSettings& s = device->Settings;
    std::string line;
    bool identityStored = false;
    // Blank lines, lines starting with # and lines without = are skipped, unknown keys are
    // ignored, and a boolean is true only for exactly "1".
    while (std::getline(in, line)) {
        auto eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        try {
            if (key == "plugged")
                s.Plugged = value == "1";
            else if (key == "ready")
                s.Ready = value == "1";
            else if (key == "screenshots")
                s.ScreenShots = value == "1";
            else if (key == "page0")
                s.PageSize[0] = uint32_t(std::stoul(value));
            else if (key == "page1")
                s.PageSize[1] = uint32_t(std::stoul(value));
            else if (key == "size0")
                s.FlashSize[0] = uint32_t(std::stoul(value));
            else if (key == "size1")
                s.FlashSize[1] = uint32_t(std::stoul(value));
            else if (key == "screen_width")
                s.ScreenWidth = std::stoi(value);
            else if (key == "screen_height")
                s.ScreenHeight = std::stoi(value);
            else if (key == "defrag_step")
                s.DefragStepBytes = uint32_t(std::stoul(value));
            else if (key == "defrag_stalls")
                s.DefragStalls = value == "1";
            else if (key == "identity")
                identityStored = value == "stored";
            else if (key == "fault") {
                // A fault with an unknown kind or no colon is dropped without an error.
                TSimFault f;
                if (ParseFault(value, f))
                    device->Faults.push_back(f);
            }
        } catch (const std::exception&) {
            // Any failure of the number conversions, out-of-range numbers included, aborts the
            // whole load.
            error = conf.string() + ": bad value for " + key;
            return nullptr;
        }
    }
    device->Reset();
    for (int m = 0; m < 2; ++m) {
        fs::path file = fs::path(dir) / ("memory" + std::to_string(m) + ".bin");
        // Each memory takes its FlashSize read above, so a size missing from device.conf keeps the
        // device's own value.
        if (!ReadFile(file, device->Memory[m], s.FlashSize[m])) {
            error = "cannot read " + file.string();
            return nullptr;
        }
    }
    // A folder saved before the device answered with its stored identity as it is: that device
    // reported the geometry of device.conf whatever memory 0 held, so the record gets it now and
    // the folder attaches as it did.
    if (!identityStored)
        device->StoreGeometry();
    return device;
}

bool SaveSimDevice(TSimDevice& device, const std::string& dir, std::string& error) {
    // Runs before the memories are written, so the saved images include whatever it changes in
    // them.
    device.FinishDefrag();
    std::error_code ec;
    fs::create_directories(dir, ec);
    const TSimSettings& s = device.Settings;
    std::ostringstream conf;
    // Plain digits whatever the program's global locale: a grouped "4 096" would read back as 4.
    conf.imbue(std::locale::classic());
    // Booleans stream as 1 and 0, the forms LoadSimDevice accepts. Faults already passed are
    // dropped: one due at transfer 10 after 4 transfers is saved as 6.
    conf << "# simulated KESTA-C detector\n"
         << "plugged=" << s.Plugged << "\nready=" << s.Ready << "\nscreenshots=" << s.ScreenShots
         << "\npage0=" << s.PageSize[0] << "\npage1=" << s.PageSize[1] << "\nsize0=" << s.FlashSize[0]
         << "\nsize1=" << s.FlashSize[1] << "\nscreen_width=" << s.ScreenWidth
         << "\nscreen_height=" << s.ScreenHeight << "\ndefrag_step=" << s.DefragStepBytes
         << "\ndefrag_stalls=" << s.DefragStalls << "\nidentity=stored\n";
    // Transfer numbers count from the next run's first transfer.
    for (const TSimFault& f : device.Faults)
        if (f.Transfer > device.TransferCount())
            conf << "fault=" << FaultName(f.Kind) << ":" << (f.Transfer - device.TransferCount()) << "\n";
    std::string text = conf.str();
    // Memories go first; any write failure stops the save before the logs, so the device keeps its
    // logged lists.
    for (int m = 0; m < 2; ++m) {
        fs::path file = fs::path(dir) / ("memory" + std::to_string(m) + ".bin");
        if (!WriteFile(file, device.Memory[m])) {
            error = "cannot write " + file.string();
            return false;
        }
    }
    if (!WriteFile(fs::path(dir) / "device.conf", TSimBytes(text.begin(), text.end()))) {
        error = "cannot write " + (fs::path(dir) / "device.conf").string();
        return false;
    }
    // Entries are appended and then cleared in the device, so a later save adds only what was
    // logged since this one.
    std::ofstream log(fs::path(dir) / "commands.log", std::ios::app);
    log.imbue(std::locale::classic());
    for (const TCmdHeader& h : device.CommandLog)
        log << h.Cmd << ' ' << h.MemID << ' ' << h.Addr << ' ' << h.Len << '\n';
    device.CommandLog.clear();
    std::ofstream violations(fs::path(dir) / "violations.log", std::ios::app);
    for (const std::string& v : device.Violations)
        violations << v << '\n';
    device.Violations.clear();
    return true;
}

// An unknown preset returns before the folder is touched. The logs are removed because
// SaveSimDevice only appends to them; a missing file's error is ignored.
bool InitSimFolder(const std::string& dir, const std::string& preset, std::string& error) {
    TSimDevice device;
    if (!ApplySimPreset(device, preset, error))
        return false;
    std::error_code ec;
    fs::create_directories(dir, ec);
    fs::remove(fs::path(dir) / "commands.log", ec);
    fs::remove(fs::path(dir) / "violations.log", ec);
    return SaveSimDevice(device, dir, error);
}

TSimSession::TSimSession(std::string dir) : Dir(std::move(dir)) {}

// Only an opened session saves here, and a save error is discarded; call Save to see one.
TSimSession::~TSimSession() {
    if (Dev) {
        std::string error;
        SaveSimDevice(*Dev, Dir, error);
        BindSimUsb(nullptr);
    }
}

// On failure Dev stays null and the USB table is not bound.
bool TSimSession::Open(std::string& error) {
    Dev = LoadSimDevice(Dir, error);
    if (!Dev)
        return false;
    UsbApi = BindSimUsb(Dev.get());
    return true;
}

// Requires a successful Open: Dev is dereferenced without a check.
bool TSimSession::Save(std::string& error) {
    return SaveSimDevice(*Dev, Dir, error);
}
