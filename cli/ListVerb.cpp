// kestactl list: the detector's programs and the space figures, with the window's texts.
#include "Cp1251.h"
#include "DetectorState.h"
#include "Format.h"
#include "Json.h"
#include "Verbs.h"

#include <cstdio>
#include <iostream>

namespace {

// Terminal columns of a UTF-8 text: one per character.
size_t Width(const std::string& utf8) {
    size_t n = 0;
    for (unsigned char c : utf8)
        n += (c & 0xC0) != 0x80;
    return n;
}

std::string Pad(const std::string& utf8, size_t width) {
    return utf8 + std::string(width - std::min(width, Width(utf8)), ' ');
}

} // namespace

int RunList(TCliContext& ctx, const TArgs& args) {
    int language = TProgramList::Russian;
    for (const std::string& a : args) {
        if (a == "--english")
            language = 2;
        else
            return ctx.Usage("unknown argument '" + a + "'", "list [--english]");
    }
    int attached = ctx.Attach();
    if (attached != ExitDone)
        return attached;
    TDetectorState state(ctx.Usb);
    if (!state.Attach()) {
        ctx.Error("the detector is not ready for service work");
        return ExitFailed;
    }
    if (!state.DevInfo.HasSystemProgram()) {
        ctx.Error("the detector has no system program: there is no program list to read");
        return ExitFailed;
    }
    TProgramList& list = state.Programs;
    TSpaceFigures space = list.Space();

    if (ctx.Json) {
        std::string programs = "[";
        for (int i = 0; i < list.Count(); ++i) {
            TProgramHeader h = list.ReadProgramHeader(i);
            TJsonObject o;
            o.Add("number", i + 1)
                .Add("id", int(h.ProgramId))
                .Add("name", DecodeCp1251(list.Column(i, ColRussianName)))
                .Add("englishName", DecodeCp1251(list.Column(i, ColEnglishName)))
                .Add("size", int64_t(h.Size))
                .Add("sizeKB", list.Column(i, ColSize))
                .Add("version", list.Column(i, ColVersion))
                .Add("loadTime", list.Column(i, ColLoadTime))
                .Add("createTime", list.Column(i, ColCreateTime));
            programs += (i ? "," : "") + o.Text();
        }
        programs += "]";
        TJsonObject out;
        out.AddRaw("programs", programs)
            .Add("count", list.Count())
            .Add("capacity", space.Capacity)
            .Add("occupied", space.Occupied)
            .Add("free", space.Free)
            .Add("tailFree", space.Tail)
            .Add("percentOccupied", space.Percent());
        std::cout << out.Text() << "\n";
        return ExitDone;
    }

    size_t nameWidth = 4;
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) {
        names.push_back(DecodeCp1251(list.ProgramName(i, language)));
        nameWidth = std::max(nameWidth, Width(names.back()));
    }
    std::cout << Pad("N", 4) << Pad("Name", nameWidth + 2)
              << "Size, kB  Version  Loading date         Creation date\n";
    for (int i = 0; i < list.Count(); ++i) {
        std::printf("%-4d%s%8s  %7s  %-19s  %s\n", i + 1, Pad(names[size_t(i)], nameWidth + 2).c_str(),
                    list.Column(i, ColSize).c_str(), list.Column(i, ColVersion).c_str(),
                    list.Column(i, ColLoadTime).c_str(), list.Column(i, ColCreateTime).c_str());
    }
    std::printf("\nPrograms:      %d\n", list.Count());
    std::printf("Capacity, kB:  %s\n", FormatKB(space.Capacity).c_str());
    std::printf("Occupied, kB:  %s\n", FormatKB(space.Occupied).c_str());
    std::printf("Free, kB:      %s\n", FormatKB(space.Free).c_str());
    if (space.Percent() >= 0)
        std::printf("Filled:        %d%%\n", space.Percent());
    return ExitDone;
}
