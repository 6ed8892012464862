#include "ChainWriter.h"

#include "Archive.h"
#include "Error.h"
#include "Format.h"
#include "LittleEndian.h"
#include "RecHeader.h"

#include <algorithm>

int32_t TChainWriter::Add(const TArcStream& stream, const TProgress& progress) {
    std::vector<TProgress> steps = Verify ? progress.Steps({90, 10}) : progress.Steps({100, 0});
    uint32_t length = stream.DeclaredLength();
    int32_t address =
        Records.empty() ? Target.Position : Records.back().Address + int32_t(Records.back().Length);
    Target.RequireRoom(stream, address);
    Records.push_back({address, length});
    Target.WriteUnlinked(stream, address, steps[0].Function());
    if (Verify) {
        TByteVec written = stream.Bytes;
        PutU32(written.data(), EndMark);
        ReadBack(address, written, length, steps[1]);
    }
    return address;
}

void TChainWriter::Commit() {
    for (auto r = Records.rbegin(); r != Records.rend(); ++r)
        Target.LinkRecord(r->Address, r->Length);
    Committed = true;
}

void TChainWriter::ReadBack(int32_t address, const TByteVec& written, uint32_t length,
                            const TProgress& progress) {
    // In pieces, as the link reads large blocks, so the bar moves.
    int32_t total = int32_t(written.size());
    int32_t piece = std::max(total < 20 ? total : total / 20, 1);
    TByteVec back(written.size());
    progress.Report(0);
    for (int32_t at = 0; at < total; at += piece) {
        int32_t n = std::min(piece, total - at);
        Target.Source.ReadAt(address + at, back.data() + at, n);
        progress.Report(int(int64_t(at + n) * 100 / total));
    }
    auto differ = std::mismatch(back.begin(), back.end(), written.begin());
    if (differ.first != back.end()) {
        size_t i = size_t(differ.first - back.begin());
        throw TDeviceError(TMessage("IDS_VerifyFailed", {FormatHex(uint32_t(address) + uint32_t(i))},
                                    "memory 1 holds " + std::to_string(back[i]) + " where " +
                                        std::to_string(written[i]) + " was written"));
    }
    uint8_t mark[4];
    uint32_t markAt = uint32_t(address) + length;
    Target.Source.ReadAt(int32_t(markAt), mark, 4);
    if (GetU32(mark) != EndMark)
        throw TDeviceError(TMessage("IDS_VerifyFailed", {FormatHex(markAt)}, "the end mark did not stick"));
}

void TChainWriter::TakeBack() noexcept {
    if (Committed || Records.empty())
        return;
    try {
        uint32_t behind = EndMark;
        for (auto r = Records.rbegin(); r != Records.rend(); ++r) {
            // A record left as it was ends the chain there; those before it link up to it.
            behind = Target.AbandonRecord(r->Address, r->Length, behind) ? r->Length : EndMark;
        }
        Target.Load();
    } catch (...) {
        // The detector is gone or the memory refuses; what is not linked stays invisible.
    }
}
