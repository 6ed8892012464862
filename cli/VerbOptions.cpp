#include "VerbOptions.h"

#include <set>

bool TakeVerbOptions(TArgs& args, const std::vector<TVerbOption>& table, std::string& why) {
    TArgs rest;
    std::set<std::string> seen;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            rest.insert(rest.end(), args.begin() + long(i), args.end());
            break;
        }
        size_t eq = a.find('=');
        std::string name = a.substr(0, a.rfind("--", 0) == 0 ? eq : std::string::npos);
        const TVerbOption* option = nullptr;
        for (const TVerbOption& o : table)
            if (name == o.Name)
                option = &o;
        if (!option) {
            rest.push_back(a);
            continue;
        }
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
        if (eq != std::string::npos) {
            *option->Text = a.substr(eq + 1);
        } else if (i + 1 < args.size()) {
            *option->Text = args[++i];
        } else {
            why = name + " needs a value (" + option->Value + ")";
            return false;
        }
        if (option->Text->empty()) {
            why = name + " needs a value (" + option->Value + ")";
            return false;
        }
    }
    args = rest;
    return true;
}
