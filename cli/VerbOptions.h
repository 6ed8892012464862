#pragma once
// A verb's options as one table: each names the option, whether it takes a value, and where the
// value goes, so the parsing, the checks and the usage line cannot drift apart.
#include <string>
#include <vector>

using TArgs = std::vector<std::string>;

struct TVerbOption {
    const char* Name;  // "--search"
    const char* Value; // the value's name in the usage line ("TEXT"); null for a flag
    std::string* Text; // where a value goes
    bool* Flag;        // where a flag goes
};

// Takes every option of the table out of args, as "--name VALUE" or "--name=VALUE"; what is not in
// the table stays in args, in order. False with why when an option lacks its value, a flag is
// given a value, or an option is given twice (which of two values was meant cannot be known).
bool TakeVerbOptions(TArgs& args, const std::vector<TVerbOption>& table, std::string& why);
