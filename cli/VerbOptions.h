#pragma once
// A verb's options as one table: each names the option, whether it takes a value, and where the
// value goes, so the parsing, the checks and the usage line cannot drift apart.
#include <string>
#include <vector>

using TArgs = std::vector<std::string>;

struct TVerbOption {
    const char* Name;            // "--search"
    const char* Value;           // the value's name in the usage line ("TEXT"); null for a flag
    std::string* Text;           // where a value goes
    bool* Flag;                  // where a flag goes
    const char* Alias = nullptr; // a short form ("-y"), given on its own
    TArgs* Values = nullptr;     // where the values of an option that takes several go, instead
    int Count = 1;               // how many values follow it ("--date D M Y": 3)
};

// Takes every option of the table out of args, as "--name VALUE" or "--name=VALUE"; what is not in
// the table stays in args, in order. False with why when an option lacks its value, a flag is
// given a value, or an option is given twice (which of two values was meant cannot be known).
bool TakeVerbOptions(TArgs& args, const std::vector<TVerbOption>& table, std::string& why);

// TakeVerbOptions, and then what is left must be the verb's own words (files, numbers, a text): a
// word that begins with "-" is an option the verb does not know, unless it comes after "--",
// which ends the options and is taken out.
bool TakeVerbArgs(TArgs& args, const std::vector<TVerbOption>& table, std::string& why);
