/*
 * Lists a folder's package files and matches them with what the detector holds, to offer updates.
 * Scan reads each ".pkg" or ".spg" file through ReadFolderPackage. It reuses the cached entry of a
 * file whose size and modification time are unchanged. InstalledPrograms reads the system record
 * from memory 0, then the program list. CompareWithInstalled pairs each installed program with the
 * highest valid package that IsUpdate accepts, and UpdatesAvailableMessage words the count.
 * TFileSource lets the layout reader walk a file a block at a time instead of loading it whole.
 */
#include "PackageFolder.h"

#include "Cp1251.h"
#include "Error.h"
#include "Installer.h"
#include "Items.h"
#include "PackItems.h"
#include "PackageLayout.h"
#include "ProgramList.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

bool HasExtension(const std::string& name, const char* extension) {
    // Only the last four characters are compared, lowercased: "A.PKG" matches, and a name shorter
    // than four never does.
    std::string tail = name.size() >= 4 ? name.substr(name.size() - 4) : std::string();
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](char c) { return char(std::tolower(uint8_t(c))); });
    return tail == extension;
}

bool IsPackageName(const std::string& name) {
    return HasExtension(name, ".pkg") || HasExtension(name, ".spg");
}

int64_t ModTimeOf(const fs::path& path, std::error_code& ec) {
    // The raw tick count is only compared for equality with the cached value.
    return int64_t(fs::last_write_time(path, ec).time_since_epoch().count());
}

// Item 2: the Russian name, a NUL, the English name.
void SplitNames(const std::string& names, std::string& ru, std::string& en) {
    // Example: "abc\0def\0" gives "abc" and "def", both decoded from CP1251. Text without a NUL
    // gives an empty English name.
    size_t nul = names.find('\0');
    ru = DecodeCp1251(names.substr(0, nul));
    en = nul == std::string::npos ? std::string() : names.substr(nul + 1);
    en = DecodeCp1251(en.substr(0, en.find('\0')));
}

// A package file read where its layout is asked for, a block at a time: the record and item
// headers and the small items, never the bodies. A read the file cannot back (it shrank since it
// was listed) throws, as a walk past a record does.
class TFileSource : public TUDataSource {
public:
    static constexpr int32_t BlockSize = 4096;

    explicit TFileSource(const std::string& path) : In(path, std::ios::binary) {}
    bool IsOpen() const { return bool(In); }

    void ReadAt(int32_t address, uint8_t* buffer, int32_t length) override {
        while (length > 0) {
            // Example: a read of 4000 bytes at 5000 uses block 4096 at offset 904. It takes 3192
            // bytes there, then loads block 8192 for the rest.
            int32_t block = address / BlockSize * BlockSize;
            // An empty block is loaded again rather than reused. When that read also gets nothing,
            // take is zero and the read throws.
            if (block != BlockAt || Block.empty())
                Load(block);
            int32_t offset = address - block;
            int32_t take = std::min<int32_t>(length, int32_t(Block.size()) - offset);
            if (take <= 0)
                throw TKestaError(
                    TMessage("IDS_InvalidPackage", {}, "the file ends before @" + std::to_string(address)));
            std::copy_n(Block.begin() + offset, take, buffer);
            address += take;
            buffer += take;
            length -= take;
        }
    }
    void WriteAt(int32_t, const uint8_t*, int32_t, const TProgressFn&) override {
        throw TKestaError(TMessage("IDS_InvalidPackage", {}, "a package file is only read"));
    }

private:
    void Load(int32_t block) {
        // The stream's error state is cleared first, so that end of file after a short read does
        // not stop the next seek and read.
        In.clear();
        In.seekg(block);
        Block.resize(BlockSize);
        In.read(reinterpret_cast<char*>(Block.data()), BlockSize);
        // Only the bytes actually read are kept, so the last block of a file may be short.
        Block.resize(size_t(In.gcount()));
        BlockAt = block;
    }

    std::ifstream In;
    std::vector<uint8_t> Block;
    int32_t BlockAt = -1;
};

} // namespace

const std::string& TFolderPackage::Name(TLanguageId language) const {
    // The Russian name is used for Russian, and whenever there is no English name.
    return language == TLanguageId::Russian || NameEn.empty() ? NameRu : NameEn;
}

const std::string& TInstalledProgram::Name(TLanguageId language) const {
    return language == TLanguageId::Russian || NameEn.empty() ? NameRu : NameEn;
}

TFolderPackage ReadFolderPackage(const std::string& path) {
    TFolderPackage p;
    p.File = path;
    p.FileName = fs::path(path).filename().string();
    // The ".spg" extension marks a system package.
    p.System = HasExtension(p.FileName, ".spg");
    std::error_code ec;
    p.Size = fs::file_size(path, ec);
    // The modification time is read only when the size could be read.
    if (!ec)
        p.ModTime = ModTimeOf(path, ec);
    TFileSource file(path);
    // The package returns with Valid still false and the reason set.
    if (ec || !file.IsOpen()) {
        p.Reason = "cannot read the file" + (ec ? ": " + ec.message() : std::string());
        return p;
    }
    // The size is capped at INT32_MAX because addresses into the source are int32_t.
    file.Size = int32_t(std::min<uint64_t>(p.Size, uint64_t(INT32_MAX)));
    TPackageLayout layout;
    if (!ReadPackageLayout(file, p.Size, layout, p.Reason))
        return p;
    p.Header = layout.Header;
    std::string names;
    try {
        ReadItemText(file, 0, ItemNames, names);
    } catch (const TKestaError& e) {
        p.Reason = "names: " + e.Message.Detail;
        return p;
    }
    SplitNames(names, p.NameRu, p.NameEn);
    p.Valid = true;
    return p;
}

void TPackageFolder::Forget() {
    Path.clear();
    List.clear();
    Cache.clear();
    Read = 0;
}

bool TPackageFolder::Scan(const std::string& folder, std::string& why) {
    // The cache survives only between scans of the same folder.
    if (folder != Path)
        Forget();
    Path = folder;
    List.clear();
    Read = 0;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        why = folder + ": " + ec.message();
        // The cache is emptied on failure, so the next scan reads every file again. List stays
        // empty.
        Cache.clear();
        return false;
    }
    std::map<std::string, TFolderPackage> seen;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::string name = entry.path().filename().string();
        std::error_code fileEc;
        // Files that are not packages or not regular files are skipped. Errors on a single file do
        // not fail the scan.
        if (!IsPackageName(name) || !entry.is_regular_file(fileEc))
            continue;
        uint64_t size = entry.file_size(fileEc);
        int64_t mtime = fileEc ? 0 : ModTimeOf(entry.path(), fileEc);
        auto cached = Cache.find(name);
        // A cached entry is reused only when size and time were both read and match. Otherwise the
        // file is read again and counted in Read.
        if (!fileEc && cached != Cache.end() && cached->second.Size == size &&
            cached->second.ModTime == mtime) {
            seen.emplace(name, cached->second);
            continue;
        }
        TFolderPackage p = ReadFolderPackage(entry.path().string());
        ++Read;
        seen.emplace(name, std::move(p));
    }
    if (ec) {
        why = folder + ": " + ec.message();
        Cache.clear();
        return false;
    }
    // The cache is rebuilt from this scan alone, so files gone from the folder drop out. List
    // follows the map's name order.
    Cache = std::move(seen);
    for (const auto& [name, p] : Cache)
        List.push_back(p);
    return true;
}

std::vector<TInstalledProgram> InstalledPrograms(TInstallEnv& env) {
    std::vector<TInstalledProgram> installed;
    try {
        uint8_t raw[TProgramHeader::ByteSize] = {};
        // A device error passes on. Any other TKestaError leaves the system program out of the
        // list.
        ReadItem(env.SystemMemory, env.SystemRecordAddress, ItemHeader, raw, sizeof raw);
        TProgramHeader h = TProgramHeader::FromBytes(raw);
        TInstalledProgram system{h.ProgramId, h.Version, true, {}, {}};
        std::string names;
        ReadItemText(env.SystemMemory, env.SystemRecordAddress, ItemNames, names);
        SplitNames(names, system.NameRu, system.NameEn);
        installed.push_back(system);
    } catch (const TDeviceError&) {
        throw;
    } catch (const TKestaError&) {
        // A system record cut off by an update: only that update run again mends it, not an offer.
    }
    for (int i = 0; i < env.Programs.Count(); ++i) {
        TProgramHeader h = env.Programs.ReadProgramHeader(i);
        installed.push_back({h.ProgramId, h.Version, false,
                             DecodeCp1251(env.Programs.ProgramName(i, TLanguageId::Russian)),
                             DecodeCp1251(env.Programs.ProgramName(i, TLanguageId::English))});
    }
    return installed;
}

TFolderOffer CompareWithInstalled(const std::vector<TFolderPackage>& packages,
                                  const std::vector<TInstalledProgram>& installed) {
    TFolderOffer offer;
    for (const TFolderPackage& p : packages)
        if (!p.Valid)
            offer.Invalid.push_back(p);
    for (size_t i = 0; i < installed.size(); ++i) {
        const TInstalledProgram& target = installed[i];
        // Of several copies of one program installed, the highest version is what an update replaces.
        bool shadowed = false;
        for (size_t j = 0; j < installed.size(); ++j)
            if (j != i && installed[j].System == target.System &&
                installed[j].ProgramId == target.ProgramId &&
                (installed[j].Version > target.Version || (installed[j].Version == target.Version && j < i)))
                shadowed = true;
        if (shadowed)
            continue;
        const TFolderPackage* best = nullptr;
        for (const TFolderPackage& p : packages) {
            if (!p.Valid || p.System != target.System || p.Header.ProgramId != target.ProgramId)
                continue;
            // The package must be valid, of the same kind (system or not) and program number, and
            // IsUpdate must accept its version. The highest such version wins.
            if (IsUpdate(target, p.Header.Version) && (!best || p.Header.Version > best->Header.Version))
                best = &p;
        }
        if (best)
            offer.Updates.push_back({target, *best});
    }
    return offer;
}

TMessage UpdatesAvailableMessage(size_t count) {
    // The message depends on the count: none, one, or the number itself as an argument.
    if (count == 0)
        return TMessage("IDS_NoUpdatesAvailable");
    if (count == 1)
        return TMessage("IDS_OneUpdateAvailable");
    return TMessage("IDS_UpdatesAvailable", {std::to_string(count)});
}
