#pragma once
// A small writer for kestactl's --json output: one object, or an array of objects.
#include <cstdint>
#include <string>

class TJsonObject {
public:
    TJsonObject& Add(const std::string& key, const std::string& value);
    TJsonObject& Add(const std::string& key, const char* value) { return Add(key, std::string(value)); }
    TJsonObject& Add(const std::string& key, int64_t value);
    TJsonObject& Add(const std::string& key, int value) { return Add(key, int64_t(value)); }
    TJsonObject& Add(const std::string& key, uint32_t value) { return Add(key, int64_t(value)); }
    TJsonObject& Add(const std::string& key, bool value);
    TJsonObject& Add(const std::string& key, double value);
    // value is already JSON (an object or an array)
    TJsonObject& AddRaw(const std::string& key, const std::string& value);
    std::string Text() const { return "{" + Body + "}"; }

private:
    void Key(const std::string& key);
    std::string Body;
};

std::string JsonString(const std::string& s);

class TProgramList;
// The program count and the space figures of memory 1, with the names kestactl list gives them.
TJsonObject& AddSpaceFigures(TJsonObject& o, const TProgramList& list);
