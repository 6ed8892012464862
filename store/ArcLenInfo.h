#pragma once
// Numbers, sizes and kinds of a package's archives, one entry per archive, zero at first.
#include "ByteVec.h"

#include <cstddef>

struct TArcLenInfo {
    TIntVec Numbers;
    TIntVec Sizes;
    TIntVec Kinds;

    explicit TArcLenInfo(int count = 0)
        : Numbers(size_t(count)), Sizes(size_t(count)), Kinds(size_t(count)) {}
    int Count() const { return int(Sizes.size()); }
};
