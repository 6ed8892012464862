/*
 * Writes bytes into a device memory through TUDataSource and, when asked, reads them back and
 * compares. WriteSystemRecord splits a record into its first page and the rest and sends both
 * through WriteVerified, rest first; WriteLoaderDataAddress sends a four-byte word the same way.
 */
#include "SystemWrites.h"

#include "DataSource.h"
#include "Error.h"
#include "Format.h"
#include "LittleEndian.h"

#include <algorithm>
#include <string>

namespace {

void ReadBack(TUDataSource& memory, int32_t address, const TByteVec& written, const TProgress& progress) {
    // In pieces, as the link reads large blocks in one exchange, so the bar moves.
    int32_t total = int32_t(written.size());
    // Twenty pieces for 20 bytes or more, one piece below that: 1000 bytes are read as 50-byte
    // pieces, reporting 5, 10 ... 100 percent.
    int32_t piece = std::max(total < 20 ? total : total / 20, 1);
    TByteVec back(written.size());
    progress.Report(0);
    for (int32_t at = 0; at < total; at += piece) {
        int32_t n = std::min(piece, total - at);
        memory.ReadAt(address + at, back.data() + at, n);
        progress.Report(int(int64_t(at + n) * 100 / total));
    }
    auto differ = std::mismatch(back.begin(), back.end(), written.begin());
    if (differ.first == back.end())
        return;
    // Index of the first differing byte, added to address for the message.
    size_t i = size_t(differ.first - back.begin());
    throw TDeviceError(TMessage("IDS_VerifyFailed", {FormatHex(uint32_t(address) + uint32_t(i))},
                                "memory " + std::to_string(memory.MemID) + " holds " +
                                    std::to_string(back[i]) + " where " + std::to_string(written[i]) +
                                    " was written"));
}

} // namespace

void WriteVerified(TUDataSource& memory, int32_t address, const TByteVec& bytes, bool verify,
                   const TProgress& progress) {
    // An empty vector writes nothing and reports no progress.
    if (bytes.empty())
        return;
    std::vector<TProgress> steps = verify ? progress.Steps({90, 10}) : progress.Steps({100, 0});
    memory.WriteAt(address, bytes.data(), int32_t(bytes.size()), steps[0].Function());
    if (verify)
        ReadBack(memory, address, bytes, steps[1]);
}

void WriteSystemRecord(TUDataSource& memory0, int32_t address, const TByteVec& record, bool verify,
                       const TProgress& progress) {
    // A PageSize of 0 makes the whole record the first page, so rest is empty and its write is
    // skipped.
    size_t page = memory0.PageSize ? memory0.PageSize : record.size();
    size_t head = std::min(page, record.size());
    TByteVec first(record.begin(), record.begin() + ptrdiff_t(head));
    TByteVec rest(record.begin() + ptrdiff_t(head), record.end());
    // Share of the bar for the rest: a 4096-byte record with 256-byte pages gives 3840*100/4096 =
    // 93.
    int restWeight = int(rest.size() * 100 / std::max<size_t>(record.size(), 1));
    std::vector<TProgress> steps = progress.Steps({restWeight, 100 - restWeight});
    WriteVerified(memory0, address + int32_t(head), rest, verify, steps[0]);
    WriteVerified(memory0, address, first, verify, steps[1]);
}

void WriteLoaderDataAddress(TUDataSource& memory0, uint32_t value, bool verify) {
    TByteVec word(4);
    PutU32(word.data(), value);
    WriteVerified(memory0, LoaderDataAddrOffset, word, verify);
}
