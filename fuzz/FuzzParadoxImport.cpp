// An older workstation's Paradox table from anywhere: the .DB and its .MB blob file either read
// to rows or are refused. The input is one byte (bit 0: a blob file is there), the .DB's length
// (32 bits, little-endian), the .DB's bytes and the .MB's bytes after them. The seeds are tables
// written by pxlib's own writer.
#include "Error.h"
#include "ParadoxTable.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5)
        return 0;
    uint32_t dbSize = 0;
    std::memcpy(&dbSize, data + 1, 4);
    const size_t rest = size - 5;
    dbSize = uint32_t(std::min<size_t>(dbSize, rest));
    TParadoxFiles files;
    files.DbName = "Fuzz.DB";
    files.MbName = "Fuzz.MB";
    files.Db = QByteArray(reinterpret_cast<const char*>(data + 5), qsizetype(dbSize));
    if (data[0] & 1)
        files.Mb = QByteArray(reinterpret_cast<const char*>(data + 5 + dbSize), qsizetype(rest - dbSize));
    try {
        TParadoxRows rows = ReadParadoxRows(files);
        // Nothing read can be larger than what was given.
        for (const TResultRow& row : rows.Rows)
            if (size_t(row.Image.size()) > size)
                std::abort();
    } catch (const TKestaError& e) {
        if (e.Message.Id.rfind("IDS_Paradox", 0) != 0)
            std::abort();
    }
    return 0;
}
