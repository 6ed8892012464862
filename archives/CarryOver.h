#pragma once
// Keeping a program's settings and inspection archives across an update: the old data is read
// from the device and copied into the new package in PC memory, then the old records are removed;
// the install writes the package as usual. A backup file of every record about to be removed is
// written first, so nothing exists only in memory.
#include "ArcStream.h"
#include "Prompter.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TArchive;
class TUDataSource;

// The package side of a carry-over.
class TCarryOverTarget {
public:
    virtual ~TCarryOverTarget() = default;
    virtual uint16_t ProgramId() const = 0;
    virtual bool IsSystem() const = 0;
    // Stream 0: the program record whose item 4 takes the settings.
    virtual TArcStream& ProgramStream() = 0;
    // Bytes the archive area of the record for that archive number can hold; -1 when the package
    // has no such archive.
    virtual int64_t ArchiveRoom(uint32_t archiveNumber) = 0;
    virtual void FillArchive(uint32_t archiveNumber, const TByteVec& bytes) = 0;
    // Bytes the package takes in memory 1, and its file for messages.
    virtual int64_t TotalSize() const = 0;
    virtual std::string FileName() const = 0;
};

struct TCarryOverEnv {
    TArchive& StoreView;
    TPrompter& Prompter;
    // Runs the defragmentation and reloads the stores (StoreView is replaced).
    std::function<void()> Defragment;
    // Writes the backup of the listed StoreView records; returns its path.
    std::function<std::string(const std::vector<int>& indices)> Backup;
    // The system memory and the system program's record in it, for the system program's settings.
    TUDataSource* SystemMemory = nullptr;
    int32_t SystemRecordAddress = 0;
};

// Whether old record index (its item 0 header starting with headerBytes) keeps its archive.
bool IsArchiveKept(TArchive& store, int index, const uint8_t* headerBytes);

// StoreView indices of the records a carry-over removes.
std::vector<int> CarriedRecords(TArchive& store, const TCarryOverTarget& package);

// Copies and removes; no space test. Returns the backup's path ("" when nothing was removed).
// doomed: the records CarriedRecords gives, when the caller has them already.
std::string CarryOverArchives(TCarryOverEnv& env, TCarryOverTarget& package, std::vector<int> doomed = {});

// The space tests, the defragmentation question, then the carry-over (and the defragmentation).
// False, with nothing changed, when the install must be abandoned. backupPath receives the
// backup's path.
bool SaveProgArchives(TCarryOverEnv& env, TCarryOverTarget& package, std::string& backupPath);

// An archive area cut to room bytes at a record boundary of its chain, ended by the end mark;
// the area as it is when it fits.
TByteVec FitArchiveArea(const TByteVec& area, int64_t room);
