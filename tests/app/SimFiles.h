#pragma once
// Small helpers of the window tests around the simulated detector: a file written for a dialog
// to pick, and the FPGA image records memory 1 holds.
#include "SimChain.h"
#include "SimDevice.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Versions of the live FPGA image records in memory 1.
inline std::vector<uint16_t> FpgaVersions(const TSimDevice& d) {
    std::vector<uint16_t> v;
    for (const TSimRecord& r : SimWalkChain(d.Memory[1], 0, uint32_t(d.Memory[1].size())).Records)
        if (r.Live() && r.Kind == 2 && r.ProgramId == 1)
            v.push_back(r.Version);
    return v;
}
