#pragma once
// Small helpers for building chains byte by byte in the store tests.
#include "ArcStream.h"
#include "Error.h"
#include "LittleEndian.h"

#include <functional>
#include <initializer_list>
#include <string>

// A memory of size bytes, erased.
inline TArcStream ErasedMemory(size_t size) {
    return TArcStream(TStreamVec(size, 0xFF));
}

// Writes an 8-byte header at address.
inline void PutHeader(TArcStream& m, size_t at, uint32_t length, int16_t id, uint16_t flags) {
    PutU32(&m.Bytes[at], length);
    PutU16(&m.Bytes[at + 4], uint16_t(id));
    PutU16(&m.Bytes[at + 6], flags);
}

inline TStreamVec Bytes(std::initializer_list<uint8_t> b) {
    return TStreamVec(b);
}

// The message id of the TKestaError f throws, or "none".
inline std::string ErrorId(const std::function<void()>& f) {
    try {
        f();
    } catch (const TKestaError& e) {
        return e.Message.Id;
    }
    return "none";
}
