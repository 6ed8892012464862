#pragma once
// Device texts are 8-bit Windows-1251. Raw bytes stay the key for sorting and lookup;
// these convert only where a person reads or types them.
#include <string>
#include <string_view>

// Windows-1251 bytes to UTF-8. Bytes without a character (0x98) become U+FFFD.
std::string DecodeCp1251(std::string_view bytes);
// UTF-8 to Windows-1251; characters the code page lacks become '?'.
std::string EncodeCp1251(std::string_view utf8);
