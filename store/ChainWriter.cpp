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
    TByteVec bytes = stream.Bytes;
    // The chain ends at the first record until Commit; those behind it are out of its reach.
    if (Records.empty())
        PutU32(bytes.data(), EndMark);
    // Room for the end mark is there (RequireRoom); right behind the bytes it costs no exchange
    // of its own.
    size_t held = bytes.size();
    bool mark = held == length;
    if (mark)
        bytes.resize(held + 4, 0xFF);
    Records.push_back({address, length, mark});
    Target.Source.WriteWhole(address, bytes.data(), int32_t(bytes.size()), steps[0].Function());
    if (Verify)
        ReadBack(address, bytes, mark ? held : bytes.size(), steps[1]);
    return address;
}

void TChainWriter::Commit() {
    if (!Records.empty()) {
        const TWritten& last = Records.back();
        if (!last.EndMark) {
            int32_t at = last.Address + int32_t(last.Length);
            TByteVec mark(4, 0xFF);
            Target.Source.WriteAt(at, mark.data(), 4);
            if (Verify)
                ReadBack(at, mark, 0, {});
        }
        // The one write that makes the operation's records part of the chain, the last one.
        Target.LinkRecord(Records.front().Address, Records.front().Length);
        for (size_t i = 1; i < Records.size(); ++i)
            Target.ListLinked(Records[i].Address, Records[i].Length);
    }
    Committed = true;
}

void TChainWriter::RequireListed(const TArchive& reloaded) const {
    for (const TWritten& w : Records) {
        bool listed = std::any_of(reloaded.Records.begin(), reloaded.Records.end(), [&](const TRecord& r) {
            return r.Address == w.Address && uint32_t(r.Length) == w.Length;
        });
        if (!listed)
            throw TDeviceError(TMessage("IDS_VerifyFailed", {FormatHex(uint32_t(w.Address))},
                                        "the record written there is not in the chain read anew"));
    }
}

void TChainWriter::ReadBack(int32_t address, const TByteVec& written, size_t markAt,
                            const TProgress& progress) {
    TByteVec back(written.size());
    Target.Source.ReadWhole(address, back.data(), int32_t(back.size()), progress.Function());
    auto differ = std::mismatch(back.begin(), back.end(), written.begin());
    if (differ.first == back.end())
        return;
    size_t i = size_t(differ.first - back.begin());
    if (i >= markAt) {
        uint32_t markAddress = uint32_t(address) + uint32_t(markAt);
        throw TDeviceError(
            TMessage("IDS_VerifyFailed", {FormatHex(markAddress)}, "the end mark did not stick"));
    }
    throw TDeviceError(TMessage("IDS_VerifyFailed", {FormatHex(uint32_t(address) + uint32_t(i))},
                                "memory 1 holds " + std::to_string(back[i]) + " where " +
                                    std::to_string(written[i]) + " was written"));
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
