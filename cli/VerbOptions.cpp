/*
 * Parses a verb's words in one pass. Each word is matched against the table by name, using the
 * part before '=' for words beginning "--", or by alias; matched values and flags go through the
 * table's pointers, and unmatched words stay in order. A set of names rejects any option given
 * twice. TakeVerbArgs runs that pass and then rejects leftover words that look like options, and
 * NumberOption and OneWord check what remains.
 */
#include "VerbOptions.h"

#include "CliContext.h"

#include <set>

bool TakeVerbOptions(TArgs& args, const std::vector<TVerbOption>& table, std::string& why) {
    TArgs rest;
    std::set<std::string> seen;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            // "--" and everything after it stay in rest unread, "--" included, so TakeVerbArgs can
            // still find it.
            rest.insert(rest.end(), args.begin() + long(i), args.end());
            break;
        }
        size_t eq = a.find('=');
        // Only words beginning "--" are split at '=': "--o=x" gives "--o", while "-o=x" stays
        // whole and matches no option.
        std::string name = a.substr(0, a.rfind("--", 0) == 0 ? eq : std::string::npos);
        const TVerbOption* option = nullptr;
        // Should two entries match, the last one wins.
        for (const TVerbOption& o : table)
            if (name == o.Name || (o.Alias && a == o.Alias))
                option = &o;
        if (!option) {
            rest.push_back(a);
            continue;
        }
        name = option->Name;
        // seen holds the table name, so an alias followed by its long name also counts as twice.
        if (!seen.insert(name).second) {
            why = name + " is given twice";
            return false;
        }
        if (!option->Value) {
            if (eq != std::string::npos) {
                why = name + " takes no value";
                return false;
            }
            *option->Flag = true;
            continue;
        }
        if (option->Values) {
            // Several values go as separate words only, and an option's name is none of them.
            bool whole = eq == std::string::npos && i + size_t(option->Count) < args.size();
            for (size_t k = i + 1; whole && k <= i + size_t(option->Count); ++k)
                whole = args[k].rfind("--", 0) != 0;
            if (!whole) {
                why = name + " needs " + std::to_string(option->Count) + " values (" + option->Value + ")";
                return false;
            }
            option->Values->assign(args.begin() + long(i) + 1, args.begin() + long(i) + 1 + option->Count);
            i += size_t(option->Count);
            continue;
        }
        if (eq != std::string::npos) {
            *option->Text = a.substr(eq + 1);
        } else if (i + 1 < args.size()) {
            *option->Text = args[++i];
        } else {
            why = name + " needs a value (" + option->Value + ")";
            return false;
        }
        // An empty value, as in "--o=" or an empty following word, is refused like a missing one.
        if (option->Text->empty()) {
            why = name + " needs a value (" + option->Value + ")";
            return false;
        }
    }
    args = rest;
    return true;
}

bool TakeVerbArgs(TArgs& args, const std::vector<TVerbOption>& table, std::string& why) {
    if (!TakeVerbOptions(args, table, why))
        return false;
    TArgs words;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--") {
            words.insert(words.end(), args.begin() + long(i) + 1, args.end());
            break;
        }
        // A lone "-" is kept as a word; longer words beginning "-" are unknown options.
        if (args[i].size() > 1 && args[i][0] == '-') {
            why = "unknown option " + args[i];
            return false;
        }
        words.push_back(args[i]);
    }
    args = words;
    return true;
}

bool NumberOption(const std::string& text, int64_t min, int64_t max, int64_t& value) {
    // An option that was not given is no error, and value keeps its default.
    if (text.empty())
        return true;
    int64_t n = 0;
    if (!ParseNumber(text, n) || n < min || n > max)
        return false;
    value = n;
    return true;
}

bool OneWord(const TArgs& args, std::string& word) {
    if (args.size() > 1)
        return false;
    word = args.empty() ? std::string() : args[0];
    return true;
}
