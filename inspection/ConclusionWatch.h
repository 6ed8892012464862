#pragma once
// The conclusions this workstation saved, kept until it reads the rows again: on a database that
// several workstations share, a later save elsewhere replaces a conclusion, and its writer is told
// at the next reading of the rows, with the text that was replaced, rather than finding it gone
// some day without a word.
#include "ResultsTable.h"

#include <QString>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

// One conclusion of ours that a later save replaced.
struct TReplacedConclusion {
    QString Table;
    int64_t Seq = 0;
    QString Number;
    QString Name;
    QString Ours;   // the text we saved
    QString OursAt; // when (as ConclusionAt keeps it)
    QString Theirs; // what the row holds now
    QString TheirsBy;
    QString TheirsAt;
};

class TConclusionWatch {
public:
    // A save of ours: the row now holds text at revision rev.
    void Saved(const QString& table, int64_t seq, int64_t rev, const QString& text, const QString& at);
    // The saves of ours on table that the rows now show replaced by another text, each told once:
    // they are forgotten here. A save whose row holds our revision (or a later one with our text)
    // needs no word; one whose row is not among rows (filtered out, deleted) is kept for later.
    std::vector<TReplacedConclusion> Check(const QString& table, const std::vector<TResultRow>& rows);
    bool Empty() const { return Saves.empty(); }

private:
    struct TSave {
        int64_t Rev;
        QString Text;
        QString At;
    };
    std::map<std::pair<QString, int64_t>, TSave> Saves;
};
