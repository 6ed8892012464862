/*
 * Moves a program's settings and kept inspection archives from the device's old records into an
 * update package, then removes those records. SaveProgArchives weighs the space, may ask for a
 * defragmentation, then calls CarryOverArchives. That function lists the records, has the backup
 * written before anything is removed, copies and removes record by record, and finally takes the
 * system program's settings from the system memory.
 */
#include "CarryOver.h"

#include "Archive.h"
#include "ArchiveHeader.h"
#include "Items.h"
#include "LittleEndian.h"
#include "SpacePlanning.h"

#include <algorithm>

namespace {

constexpr int16_t ItemArea = 1;
constexpr int16_t ItemSettings = 4;
constexpr int16_t ItemState = 10;
// Records of program 1 are also taken when the package is the system program.
constexpr uint16_t SystemProgramId = 1;

TArchiveHeader HeaderOf(TArchive& store, int index, uint8_t* raw) {
    // Zeroed first, so fields a short read does not reach are zero rather than bytes of the record
    // read before.
    std::fill(raw, raw + TArchiveHeader::ByteSize, 0);
    store.ReadItem(index, 0, raw, TArchiveHeader::ByteSize);
    return TArchiveHeader::FromBytes(raw);
}

bool Carried(const TArchiveHeader& h, const TCarryOverTarget& package) {
    return h.ProgramId == package.ProgramId() || (package.IsSystem() && h.ProgramId == SystemProgramId);
}

// Copies settings over the start of item 4's data in the program stream, never past the item.
void CopySettings(TArcStream& stream, const TByteVec& settings) {
    TItemInfo item = ItemInfo(stream, 0, ItemSettings);
    if (!item.Present() || settings.empty())
        return;
    int64_t room = int64_t(item.Header.Length);
    // For example, 300 settings bytes going into a 200-byte item write only the first 200; shorter
    // settings leave the rest of the item as the package had it.
    size_t n = size_t(std::clamp<int64_t>(room, 0, int64_t(settings.size())));
    stream.WriteAt(item.DataAddress(), settings.data(), int32_t(n));
}

} // namespace

TByteVec FitArchiveArea(const TByteVec& area, int64_t room) {
    if (int64_t(area.size()) <= room)
        return area;
    // Whole inspection records only, then the end mark: a cut record would corrupt the chain.
    size_t at = 0;
    // Each record starts with a 4-byte length that counts itself. The walk stops at the end mark,
    // at a length below 8 or past the area, or at a record that would leave no 4 bytes for the end
    // mark within room. For example, records of 100 and 100 bytes with room 150 keep the first
    // only (100 + 100 + 4 > 150), giving 104 bytes.
    while (at + 4 <= area.size()) {
        uint32_t length = GetU32(&area[at]);
        if (length == 0xFFFFFFFF || length < 8 || length > area.size() - at ||
            int64_t(at + length + 4) > room)
            break;
        at += length;
    }
    // Below 4 bytes not even the end mark fits.
    if (room < 4)
        return {};
    TByteVec cut(area.begin(), area.begin() + at);
    cut.insert(cut.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    return cut;
}

bool IsArchiveKept(TArchive& store, int index, const uint8_t* headerBytes) {
    uint8_t state[2] = {0, 0};
    // A record without item 10 falls back to the first 16-bit field of its header being nonzero.
    if (store.ReadItem(index, ItemState, state, 2) < 0)
        return GetU16(headerBytes) != 0;
    return state[0] == 0;
}

std::vector<int> CarriedRecords(TArchive& store, const TCarryOverTarget& package) {
    std::vector<int> indices;
    uint8_t raw[TArchiveHeader::ByteSize];
    for (int i = 0; i < store.Count(); ++i)
        if (Carried(HeaderOf(store, i, raw), package))
            indices.push_back(i);
    return indices;
}

std::string CarryOverArchives(TCarryOverEnv& env, TCarryOverTarget& package, std::vector<int> doomed) {
    TArchive& store = env.StoreView;
    if (doomed.empty())
        doomed = CarriedRecords(store, package);
    // The indices are used only for the backup; which records are removed is decided again from
    // each header below.
    std::string backup = doomed.empty() ? std::string() : env.Backup(doomed);
    uint8_t raw[TArchiveHeader::ByteSize];
    for (int i = 0; i < store.Count(); ++i) {
        TArchiveHeader h = HeaderOf(store, i, raw);
        // Archive records are copied only when kept, when the package has that archive number and
        // when the area reads; the other records of the program are removed without copying.
        if (h.ProgramId == package.ProgramId()) {
            TByteVec data;
            if (h.Kind == KindProgram) {
                store.ReadItemBytes(i, ItemSettings, data);
                CopySettings(package.ProgramStream(), data);
            } else if (IsArchiveKept(store, i, raw)) {
                int64_t room = package.ArchiveRoom(h.ArchiveNumber);
                if (room >= 0 && store.ReadItemBytes(i, ItemArea, data) >= 0)
                    package.FillArchive(h.ArchiveNumber, FitArchiveArea(data, room));
            }
        } else if (!(package.IsSystem() && h.ProgramId == SystemProgramId)) {
            continue;
        }
        store.RemoveRecord(int16_t(i));
        // A removal shifts the later records down, so the same index is read again.
        --i;
        env.Prompter.Pump();
    }
    // Runs after the loop, so these settings overwrite any copied there.
    if (package.IsSystem() && env.SystemMemory) {
        TByteVec settings;
        if (ReadItemBytes(*env.SystemMemory, env.SystemRecordAddress, ItemSettings, settings) >= 0)
            CopySettings(package.ProgramStream(), settings);
    }
    return backup;
}

bool SaveProgArchives(TCarryOverEnv& env, TCarryOverTarget& package, std::string& backupPath) {
    TArchive& store = env.StoreView;
    std::vector<int> doomed = CarriedRecords(store, package);
    int64_t freed = 0;
    for (int i : doomed)
        freed += store.Records[size_t(i)].Length;
    int64_t need = package.TotalSize();
    if (!CheckFreeSpace(store, need, freed, package.FileName(), env.Prompter))
        return false;
    // When the free tail already holds the package, no defragmentation is needed. Otherwise the
    // user is asked, and packing runs after the removal so the freed records join the tail.
    if (store.TailSpace() >= need) {
        backupPath = CarryOverArchives(env, package, doomed);
        return true;
    }
    if (!env.Prompter.AskOkCancel(TMessage("IDS_StartDefrag", {package.FileName()})))
        return false;
    backupPath = CarryOverArchives(env, package, doomed);
    env.Defragment();
    return true;
}
