#pragma once
// A verb's options as one table: each names the option, whether it takes a value, and where the
// value goes, so the parsing, the checks and the usage line cannot drift apart.
#include <cstdint>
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

// A number option's value, left as it was when the option was not given (text empty); false
// when it was given and is not a whole number from min to max.
bool NumberOption(const std::string& text, int64_t min, int64_t max, int64_t& value);

// The one word a verb takes, or "" when none is given; false when more are.
bool OneWord(const TArgs& args, std::string& word);
