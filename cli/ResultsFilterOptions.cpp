/*
 * Registers the row-choosing options in a verb's option table, each entry pointing at one of this
 * object's own fields, so that TakeVerbOptions fills those fields directly. Make then turns the
 * raw text into a TResultsFilter and a TResultsSort, or refuses it with a reason. AddTo must run
 * before the options are taken, and Make after.
 */
#include "ResultsFilterOptions.h"

#include <algorithm>
#include <tuple>

void TResultsFilterOptions::AddTo(std::vector<TVerbOption>& table) {
    table.push_back({"--search", "TEXT", &Search, nullptr});
    table.push_back({"--from", "YYYY-MM-DD", &From, nullptr});
    table.push_back({"--to", "YYYY-MM-DD", &To, nullptr});
    table.push_back({"--device", "N", &Device, nullptr});
    table.push_back({"--no-conclusion", nullptr, nullptr, &NoConclusion});
    table.push_back({"--sort", "COLUMN[:desc]", &Sort, nullptr});
}

bool TResultsFilterOptions::Make(TResultsFilter& filter, TResultsSort& sort, std::string& why) const {
    // Both outputs are reset first, so nothing from an earlier call carries over.
    filter = TResultsFilter();
    sort = TResultsSort();
    filter.Search = QString::fromUtf8(Search.c_str());
    // A single loop checks both dates and keeps each option's name for its message.
    for (const auto& [text, date, name] :
         {std::tuple{&From, &filter.From, "--from"}, std::tuple{&To, &filter.To, "--to"}}) {
        if (!text->empty() && !ParseFilterDate(QString::fromStdString(*text), *date)) {
            why = std::string(name) + " is a date as YYYY-MM-DD, not \"" + *text + "\"";
            return false;
        }
    }
    // The order is checked only when both dates are given; a lone --from or --to leaves the other
    // end open, and equal dates pass.
    if (filter.From.isValid() && filter.To.isValid() && filter.To < filter.From) {
        why = "--to " + To + " is before --from " + From;
        return false;
    }
    if (!Device.empty()) {
        // Only plain digits, at most nine of them, are accepted, so std::stoll cannot overflow or
        // meet a sign. "12a" and "-5" are refused.
        bool digits = Device.size() <= 9 &&
                      std::all_of(Device.begin(), Device.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits) {
            why = "--device is a serial number, not \"" + Device + "\"";
            return false;
        }
        filter.Device = std::stoll(Device);
    }
    filter.NoConclusion = NoConclusion;
    if (!Sort.empty()) {
        QString bad;
        if (!ParseResultsSort(QString::fromUtf8(Sort.c_str()), sort, bad)) {
            why = "--sort: " + bad.toStdString();
            return false;
        }
    }
    return true;
}
