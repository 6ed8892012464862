/*
 * Reads files into a stream's bytes and writes its bytes out with C stdio. TFile closes the file
 * on every early return.
 */
#include "StreamFiles.h"

#include <cstdio>
#include <memory>

namespace {

struct TFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using TFile = std::unique_ptr<std::FILE, TFileCloser>;

} // namespace

int64_t AppendFile(TArcStream& stream, const std::string& path, int64_t limit) {
    TFile f(std::fopen(path.c_str(), "rb"));
    if (!f)
        return -1;
    size_t start = stream.Bytes.size();
    uint8_t chunk[64 * 1024];
    int64_t total = 0;
    // A limit of 0 or below reads to the end. Otherwise each read is cut to what remains: a limit
    // of 100000 reads 65536 bytes and then 34464.
    while (limit <= 0 || total < limit) {
        size_t want = sizeof chunk;
        if (limit > 0 && int64_t(want) > limit - total)
            want = size_t(limit - total);
        size_t got = std::fread(chunk, 1, want, f.get());
        stream.Append(chunk, got);
        total += int64_t(got);
        // A short read means end of file or an error, and ferror below tells the two apart.
        if (got < want)
            break;
    }
    if (std::ferror(f.get())) {
        // On an error, the bytes already appended are dropped.
        stream.Bytes.resize(start);
        return -1;
    }
    return total;
}

bool SaveFile(const TArcStream& stream, const std::string& path) {
    TFile f(std::fopen(path.c_str(), "wb"));
    if (!f)
        return false;
    if (!stream.Bytes.empty() &&
        std::fwrite(stream.Bytes.data(), 1, stream.Bytes.size(), f.get()) != stream.Bytes.size())
        return false;
    // The pointer is released so the file is not closed twice. fclose's result is checked because
    // buffered data is written out at close.
    return std::fclose(f.release()) == 0;
}
