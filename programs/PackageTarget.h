#pragma once
// The package side of a carry-over: the settings and archives of the installed program go into
// the package's own streams before they are written (a system package's settings into stream 0).
#include "CarryOver.h"
#include "Items.h"
#include "LittleEndian.h"
#include "PackItems.h"

#include <string>
#include <utility>

class TPackageTarget : public TCarryOverTarget {
    static constexpr int16_t ItemArea = 1; // an archive record's area
public:
    TPackageTarget(TPackItems& package, std::string path) : Package(package), Path(std::move(path)) {}
    uint16_t ProgramId() const override { return Package.Header.ProgramId; }
    bool IsSystem() const override { return Package.IsSystem; }
    TArcStream& ProgramStream() override { return Package.Streams.at(0); }
    int64_t ArchiveRoom(uint32_t number) override {
        int index = Package.FindArchiveStream(number);
        if (index < 0)
            return -1;
        TArcStream& s = Package.Streams[size_t(index)];
        int32_t area = FindItem(s, 0, ItemArea);
        return area < 0 ? -1 : int64_t(GetU32(&s.Bytes[size_t(area)])) - 8;
    }
    void FillArchive(uint32_t number, const TByteVec& bytes) override {
        Package.FillArchiveStream(number, bytes);
    }
    int64_t TotalSize() const override { return Package.TotalSize(); }
    std::string FileName() const override { return Path; }

private:
    TPackItems& Package;
    std::string Path;
};
