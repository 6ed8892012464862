#pragma once
// A folder of package files ("*.pkg", "*.spg") on the shelf, and what it offers the attached
// detector: the packages whose version is newer than the installed program (or system program) of
// the same id. Headers are read once per file and kept while its name, size and modification time
// stay the same, so looking again at an unchanged folder reads nothing.
#include "LanguageId.h"
#include "Message.h"
#include "ProgramHeader.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct TInstallEnv;

struct TFolderPackage {
    std::string File;     // the full path
    std::string FileName; // the name within the folder
    uint64_t Size = 0;
    int64_t ModTime = 0;
    bool System = false; // "*.spg": compared with the system program in memory 0
    bool Valid = false;  // passes the checks the installer makes before it writes
    std::string Reason;  // why it does not
    TProgramHeader Header;
    std::string NameRu, NameEn; // decoded for reading

    const std::string& Name(TLanguageId language) const;
};

// Reads and checks one package file as the installer would, without building its write streams.
TFolderPackage ReadFolderPackage(const std::string& path);

class TPackageFolder {
public:
    // Lists the folder's package files, by file name, reading only those new or changed since the
    // last scan of the same folder. False with why when the folder cannot be listed; the list is
    // then empty.
    bool Scan(const std::string& folder, std::string& why);
    const std::vector<TFolderPackage>& Packages() const { return List; }
    const std::string& Folder() const { return Path; }
    // Files whose headers the last scan had to read.
    size_t FilesRead() const { return Read; }
    void Forget();

private:
    std::string Path;
    std::vector<TFolderPackage> List;
    std::map<std::string, TFolderPackage> Cache;
    size_t Read = 0;
};

// A program as installed on the detector, for the comparison.
struct TInstalledProgram {
    uint16_t ProgramId = 0;
    uint16_t Version = 0; // 0: not installed
    bool System = false;
    std::string NameRu, NameEn;

    const std::string& Name(TLanguageId language) const;
};

// Whether a package of that version updates the installed program: it is installed and older.
// An installed version above 327.67 is left alone: the installer reads it as a negative number,
// takes the program for not installed and would put a second copy beside it.
inline bool IsUpdate(const TInstalledProgram& installed, uint16_t packageVersion) {
    return installed.Version != 0 && installed.Version <= 0x7FFF && packageVersion > installed.Version;
}

// The system program (when its header can be read) and every listed program, in list order.
std::vector<TInstalledProgram> InstalledPrograms(TInstallEnv& env);

struct TPackageUpdate {
    TInstalledProgram Installed;
    TFolderPackage Package;
};

struct TFolderOffer {
    // The system program first, then the programs in list order; the newest package of each.
    std::vector<TPackageUpdate> Updates;
    // Files that fail the package checks: listed, never offered.
    std::vector<TFolderPackage> Invalid;
};

// What the folder offers over what is installed. A package for a program that is not installed is
// no update; of several newer packages for one program the newest is offered (of equal versions
// the first by file name). See IsUpdate.
TFolderOffer CompareWithInstalled(const std::vector<TFolderPackage>& packages,
                                  const std::vector<TInstalledProgram>& installed);

// "2 updates available", "1 update available" or "No updates available".
TMessage UpdatesAvailableMessage(size_t count);
