/*
 * Builds the message shown at attach about an operation on the detector that was cut off.
 * DescribeHolding reads the header of every listed program to collect the versions of the
 * journal's program that remain. HoldingText turns that holding into a short text.
 * InterruptedMessage picks the message and its arguments from the journal's operation kind. A
 * holding whose list could not be read shows as "?", and an empty one as the dash.
 */
#include "InterruptedOperation.h"

#include "CachedSource.h"
#include "Error.h"
#include "Format.h"
#include "ProgramList.h"

#include <algorithm>
#include <optional>

namespace {

const char* const None = "—";

} // namespace

// Known stays false when the list is not loaded or a header read throws TKestaError. Versions
// gathered before the failure are dropped, so a partial holding is never reported as known.
TProgramHolding DescribeHolding(TProgramList& list, uint16_t programId) {
    TProgramHolding holding;
    if (!list.Loaded())
        return holding;
    try {
        // Only read here: the headers' pages may as well come in one read each.
        std::optional<TCachingScope> caching;
        // The caching scope exists only when the list has a Reader, and it ends with the try
        // block.
        if (list.Reader)
            caching.emplace(*list.Reader);
        for (int i = 0; i < list.Count(); ++i) {
            TProgramHeader h = list.ReadProgramHeader(i);
            if (h.ProgramId == programId)
                holding.Versions.push_back(h.Version);
        }
    } catch (const TKestaError&) {
        holding.Versions.clear();
        return holding;
    }
    // The versions are sorted ascending whatever order the list holds them in, so HoldingText
    // gives "1.00, 1.05".
    std::sort(holding.Versions.begin(), holding.Versions.end());
    holding.Known = true;
    return holding;
}

std::string HoldingText(const TProgramHolding& now) {
    if (!now.Known)
        return "?";
    if (!now.Present())
        return None;
    std::string text;
    for (uint16_t v : now.Versions)
        text += (text.empty() ? "" : ", ") + FormatVersion(v);
    return text;
}

TMessage InterruptedMessage(const TOperationJournal& j, const TProgramHolding& now, TLanguageId language) {
    // These write no program of the list: what counts is what was written, and the way out.
    if (j.Operation == TJournalOperation::FactoryWrite)
        return TMessage("IDS_FactoryWriteCut", {j.Source, j.Started, j.File});
    if (j.Operation == TJournalOperation::ProgramImage)
        return TMessage("IDS_ImageWriteCut",
                        {j.Source, std::to_string(j.MemID), FormatHex(j.Address), j.Started, j.File});
    // The name falls back to the other language when empty. When both are empty the program is
    // named by number, e.g. "#12 ".
    std::string name = language == TLanguageId::Russian ? j.NameRu : j.NameEn;
    if (name.empty())
        name = language == TLanguageId::Russian ? j.NameEn : j.NameRu;
    std::string program = (name.empty() ? "#" + std::to_string(j.ProgramId) : "«" + name + "»") + " ";
    // The old version and arrow are added only for update-like operations, and only when
    // OldVersion is nonzero.
    if ((j.Operation == TJournalOperation::Update || j.Operation == TJournalOperation::SystemUpdate ||
         j.Operation == TJournalOperation::FpgaWrite) &&
        j.OldVersion)
        program += FormatVersion(j.OldVersion) + " → ";
    program += FormatVersion(j.Version);
    std::vector<std::string> args{OperationName(j.Operation), program, j.Started, HoldingText(now),
                                  j.Backup.empty() ? None : j.Backup};
    if (j.Operation != TJournalOperation::SystemUpdate && j.Operation != TJournalOperation::FpgaWrite)
        return TMessage("IDS_InterruptedOperation", args);
    // What such a write left half done only the same write mends: the way out is named.
    args.push_back(j.Source.empty() ? None : j.Source);
    return TMessage("IDS_InterruptedSystemWrite", args);
}
