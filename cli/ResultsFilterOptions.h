#pragma once
// The options that choose and order result rows, shared by the verbs that list or export them:
// --search TEXT --from YYYY-MM-DD --to YYYY-MM-DD --device N --no-conclusion --sort COLUMN[:desc].
#include "ResultsFilter.h"
#include "VerbOptions.h"

struct TResultsFilterOptions {
    std::string Search, From, To, Device, Sort;
    bool NoConclusion = false;

    // The table entries that fill this.
    void AddTo(std::vector<TVerbOption>& table);
    // False with why for a date that is not a real one, a range that ends before it starts, a
    // device that is not a serial number, or a sort column the table does not have.
    bool Make(TResultsFilter& filter, TResultsSort& sort, std::string& why) const;
};

// For the usage lines.
inline constexpr const char* ResultsFilterUsage = "[--search TEXT] [--from YYYY-MM-DD] [--to YYYY-MM-DD] "
                                                  "[--device N] [--no-conclusion] [--sort COLUMN[:desc]]";
