#pragma once
// Whether records of a given size fit into memory 1: anywhere once dead records are packed away
// (free space), or right now behind the last record (tail space).
#include "Prompter.h"

#include <cstdint>
#include <functional>
#include <string>

class TArchive;

// False, after telling the user, when need exceeds the free space plus extra (bytes that
// removals made before the write will free).
bool CheckFreeSpace(const TArchive& store, int64_t need, int64_t extra, const std::string& packagePath,
                    TPrompter& prompter);

// The capacity test, then, when the tail is too short, the question whether to defragment and
// defragment (which is expected to reload the store). False when the write must be abandoned.
bool CheckStoreSpace(const TArchive& store, int64_t need, const std::string& packagePath, TPrompter& prompter,
                     const std::function<void()>& defragment);
