#pragma once
// Page fitting of records and items in flash memory.
#include <cstdint>

// The smallest multiple of page not below value. A page size of 0 (an unset geometry) leaves the
// value as it is rather than dividing by zero.
constexpr int64_t AlignToPage(int64_t value, int64_t page) {
    if (page <= 0)
        return value;
    return (value + page - 1) / page * page;
}
