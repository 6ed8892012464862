/*
 * Each save of ours is kept under its table and Seq. When the rows are read again, each kept save
 * for that table is compared with its row's revision and text: a replaced text is reported, and
 * any save whose revision moved on is dropped. A save whose row is not in the list is kept.
 */
#include "ConclusionWatch.h"

#include <unordered_map>

void TConclusionWatch::Saved(const QString& table, int64_t seq, int64_t rev, const QString& text,
                             const QString& at) {
    // A second save on the same row overwrites the first, so only the latest revision and text are
    // compared.
    Saves[{table, seq}] = TSave{rev, text, at};
}

std::vector<TReplacedConclusion> TConclusionWatch::Check(const QString& table,
                                                         const std::vector<TResultRow>& rows) {
    std::vector<TReplacedConclusion> replaced;
    // Keys sort by table and then by Seq, so INT64_MIN finds the table's first save; the loop
    // stops at the first key of another table.
    auto first = Saves.lower_bound({table, INT64_MIN});
    if (first == Saves.end() || first->first.first != table)
        return replaced;
    std::unordered_map<int64_t, const TResultRow*> bySeq;
    for (const TResultRow& r : rows)
        bySeq.emplace(r.Seq, &r);
    for (auto it = first; it != Saves.end() && it->first.first == table;) {
        auto row = bySeq.find(it->first.second);
        if (row == bySeq.end()) {
            ++it;
            continue;
        }
        const TResultRow& r = *row->second;
        const TSave& ours = it->second;
        if (r.ConclusionRev == ours.Rev) {
            ++it;
            continue;
        }
        // Saved again since, by someone: told only when the words we saved are gone.
        if (r.ConclusionText != ours.Text)
            replaced.push_back(TReplacedConclusion{table, r.Seq, r.Number, r.Name, ours.Text, ours.At,
                                                   r.ConclusionText, r.ConclusionBy, r.ConclusionAt});
        // Reached whenever the revision differs: if we saved rev 3 and the row now holds rev 5
        // with our text, the save is dropped without a report.
        it = Saves.erase(it);
    }
    return replaced;
}
