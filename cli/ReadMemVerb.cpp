// kestactl read-mem: a raw look at device memory.
#include "VerbOptions.h"
#include "Verbs.h"

#include <cstdio>
#include <fstream>
#include <iostream>

namespace {

// Prints 16 bytes per row: the eight-digit hex address, the bytes in hex, then each byte as text,
// with '.' for anything outside printable ASCII. For 20 bytes at base 0x1000, the second row
// starts at 00001010 and pads its 12 missing bytes with three spaces each, so its text column
// lines up with the full row above.
void HexDump(const TByteVec& bytes, uint32_t base) {
    for (size_t row = 0; row < bytes.size(); row += 16) {
        std::printf("%08X ", unsigned(base + row));
        for (size_t i = 0; i < 16; ++i) {
            if (row + i < bytes.size())
                std::printf(" %02X", bytes[row + i]);
            else
                std::printf("   ");
        }
        std::printf("  ");
        for (size_t i = 0; i < 16 && row + i < bytes.size(); ++i) {
            uint8_t c = bytes[row + i];
            std::putchar(c >= 0x20 && c < 0x7F ? c : '.');
        }
        std::putchar('\n');
    }
}

} // namespace

int ReadMemVerb(TCliContext& ctx, const TArgs& input) {
    const char* usage = "read-mem MEM ADDR LEN [-o FILE]";
    TArgs pos = input;
    std::string outFile, why;
    if (!TakeVerbArgs(pos, {{"-o", "FILE", &outFile, nullptr}}, why))
        return ctx.Usage(why, usage);
    int64_t mem, addr, len;
    if (pos.size() != 3 || !ParseNumber(pos[0], mem) || !ParseNumber(pos[1], addr) ||
        !ParseNumber(pos[2], len))
        return ctx.Usage("read-mem needs a memory number, an address and a length", usage);
    // These ranges are checked before the narrowing casts below: memory 0 or 1 fits uint16_t, the
    // address fits uint32_t, and the length fits a signed 32-bit size.
    if (mem < 0 || mem > 1 || addr < 0 || addr > 0xFFFFFFFFll || len < 0 || len > 0x7FFFFFFFll)
        return ctx.Usage("memory is 0 or 1; address and length are positive 32-bit numbers", usage);
    // The device is attached only after every argument has passed, so a bad command line never
    // touches it. Any code other than ExitDone is returned unchanged.
    int attached = ctx.Attach();
    if (attached != ExitDone)
        return attached;
    // The buffer is sized to the requested length before the read. A length of 0 reads nothing and
    // dumps no rows.
    TByteVec bytes(static_cast<size_t>(len));
    ctx.Usb.ReadData(bytes, uint32_t(addr), uint16_t(mem));
    if (outFile.empty()) {
        HexDump(bytes, uint32_t(addr));
        return ExitDone;
    }
    // trunc replaces whatever the file held before, and binary keeps the bytes exactly as they
    // were read.
    std::ofstream out(outFile, std::ios::binary | std::ios::trunc);
    if (!out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()))) {
        ctx.Error("cannot write " + outFile);
        return ExitFailed;
    }
    std::cout << "Read " << bytes.size() << " bytes into " << outFile << "\n";
    return ExitDone;
}
