/*
 * Builds one archive record per entry of info, in info's order, each holding the header item, a
 * two-byte state item and the item reserving the area, and appends them to out.
 */
#include "ArchiveRecords.h"

#include "ArchiveHeader.h"
#include "Error.h"
#include "RecordBuilding.h"

#include <string>

void BuildArchiveRecords(uint16_t programId, uint16_t version, const TArcLenInfo& info, uint32_t page,
                         std::vector<TArcStream>& out) {
    for (int i = 0; i < info.Count(); ++i) {
        // Records of earlier entries are already in out when this throws; nothing of this entry
        // has been built yet.
        if (info.Sizes[size_t(i)] < 0)
            throw TKestaError(TMessage("IDS_InvalidPackage", {},
                                       "archive " + std::to_string(i) + " has size " +
                                           std::to_string(info.Sizes[size_t(i)])));
        TArcStream record(true);
        TArchiveHeader header;
        header.Kind = KindArchive;
        header.ProgramId = programId;
        header.Version = version;
        header.ArchiveNumber = uint32_t(info.Numbers[size_t(i)]);
        auto headerBytes = header.Bytes();
        AppendItem(record, 0, headerBytes.data(), headerBytes.size());
        // The state item is a zero byte followed by the entry's kind, cut to 8 bits.
        const uint8_t state[2] = {0, uint8_t(info.Kinds[size_t(i)])};
        AppendItem(record, ItemArchiveState, state, sizeof state);
        // A size that AddReservedItem refuses is reported as a package fault, keeping the detail
        // of its message.
        try {
            AddReservedItem(record, 1, info.Sizes[size_t(i)], page);
        } catch (const TKestaError& e) {
            throw TKestaError(TMessage("IDS_InvalidPackage", {}, e.Message.Detail));
        }
        out.push_back(std::move(record));
    }
}
