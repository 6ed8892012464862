#pragma once
// One display column of a listed record: what a list shows and what sorting compares.
#include <string>

struct TArcPair {
    std::string Text;
    std::string Key;

    TArcPair() = default;
    explicit TArcPair(std::string text) : Text(text), Key(std::move(text)) {}
    TArcPair(std::string text, std::string key) : Text(std::move(text)), Key(std::move(key)) {}
};
