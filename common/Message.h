#pragma once
// A text for the user: an "IDS_" identifier plus its arguments. The window and kestactl
// look the identifier up in the active language and format the arguments into it.
#include <string>
#include <vector>

struct TMessage {
    std::string Id;
    std::vector<std::string> Args;
    // Technical detail in English (addresses, error codes), shown after the translated text.
    std::string Detail;

    TMessage() = default;
    TMessage(std::string id, std::vector<std::string> args = {}, std::string detail = {})
        : Id(std::move(id)), Args(std::move(args)), Detail(std::move(detail)) {}
};
