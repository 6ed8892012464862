// kestactl list: the detector's programs and the space figures, with the window's texts.
#include "Cp1251.h"
#include "Format.h"
#include "Json.h"
#include "Language.h"
#include "Texts.h"
#include "VerbOptions.h"
#include "Verbs.h"

#include <cstdio>
#include <iostream>

namespace {

// Terminal columns of a UTF-8 text: one per character.
size_t Width(const std::string& utf8) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx). A Cyrillic word of three
    // letters, six bytes, gives 3. Wide characters still count as one column.
    size_t n = 0;
    for (unsigned char c : utf8)
        n += (c & 0xC0) != 0x80;
    return n;
}

std::string T(const char* id) {
    return Tr(id).toStdString();
}

std::string Pad(const std::string& utf8, size_t width) {
    // std::min keeps the subtraction from wrapping when the text is already wider than width. In
    // that case nothing is appended.
    return utf8 + std::string(width - std::min(width, Width(utf8)), ' ');
}

} // namespace

// Appends the program count and memory 1's space figures to o and returns o for chaining. The
// program verbs reuse it, so their --json figures carry the same names as list.
TJsonObject& AddSpaceFigures(TJsonObject& o, const TProgramList& list) {
    TSpaceFigures space = list.Space();
    return o.Add("count", list.Count())
        .Add("capacity", space.Capacity)
        .Add("occupied", space.Occupied)
        .Add("free", space.Free)
        .Add("tailFree", space.Tail)
        .Add("percentOccupied", space.Percent());
}

int ListVerb(TCliContext& ctx, const TArgs& input) {
    const char* usage = "list [--english]";
    TArgs args = input;
    // Kept from the first version of the verb: the same as --lang en before it.
    bool english = false;
    std::string why;
    // --english only sets a flag during parsing. It is applied afterwards, so it overrides any
    // --lang given before it.
    if (!TakeVerbArgs(args, {{"--english", nullptr, nullptr, &english}}, why))
        return ctx.Usage(why, usage);
    if (!args.empty())
        return ctx.Usage("unknown argument '" + args[0] + "'", usage);
    if (english)
        ctx.Language = TLanguageId::English;
    // The texts for the chosen language are loaded before any T() call and before the table is
    // built.
    TLanguage language;
    language.Apply(int(ctx.Language));
    // The program list must be attached and loaded before Count, Column or Space are read.
    if (int attached = ctx.AttachPrograms(); attached != ExitDone)
        return attached;
    TProgramList& list = ctx.Detector.Programs;
    TSpaceFigures space = list.Space();

    if (ctx.Json) {
        std::string programs = "[";
        // Numbers count from 1, as remove --index expects. The id and byte size come from the
        // program header, names are decoded from CP1251, and the rest are the list's formatted
        // columns.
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
        out.AddRaw("programs", programs);
        AddSpaceFigures(out, list);
        std::cout << out.Text() << "\n";
        return ExitDone;
    }

    // The window's texts in the language of --lang, names included.
    size_t nameWidth = Width(T("IDS_ColName"));
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) {
        names.push_back(DecodeCp1251(list.ProgramName(i, ctx.Language)));
        nameWidth = std::max(nameWidth, Width(names.back()));
    }
    std::vector<std::string> titles = {T("IDS_ColNumber"),  T("IDS_ColName"),     T("IDS_ColSize"),
                                       T("IDS_ColVersion"), T("IDS_ColLoadDate"), T("IDS_ColCreateDate")};
    // These match the row format below: %-4d, the name plus a gap of two, then %10s, %7s and %-19s
    // each followed by two spaces.
    const size_t widths[] = {4, nameWidth + 2, 12, 9, 21, 19};
    for (size_t c = 0; c < titles.size(); ++c)
        std::cout << (c + 1 < titles.size() ? Pad(titles[c], widths[c]) : titles[c]);
    std::cout << "\n";
    for (int i = 0; i < list.Count(); ++i) {
        std::printf("%-4d%s%10s  %7s  %-19s  %s\n", i + 1, Pad(names[size_t(i)], nameWidth + 2).c_str(),
                    list.Column(i, ColSize).c_str(), list.Column(i, ColVersion).c_str(),
                    list.Column(i, ColLoadTime).c_str(), list.Column(i, ColCreateTime).c_str());
    }
    std::vector<std::pair<std::string, std::string>> figures = {
        {T("IDS_ProgTotalCapt"), std::to_string(list.Count())},
        {T("IDS_ProgCapacityCapt"), FormatKB(space.Capacity)},
        {T("IDS_ProgOccupCapt"), FormatKB(space.Occupied)},
        {T("IDS_ProgFreeCapt"), FormatKB(space.Free)}};
    // A negative percentage is left out of the figures rather than printed.
    if (space.Percent() >= 0)
        figures.emplace_back(T("IDS_ProgGaugeCapt"), std::to_string(space.Percent()) + "%");
    // Captions are aligned to the widest one plus one space.
    size_t captionWidth = 0;
    for (const auto& f : figures)
        captionWidth = std::max(captionWidth, Width(f.first));
    std::cout << "\n";
    for (const auto& f : figures)
        std::cout << Pad(f.first, captionWidth + 1) << f.second << "\n";
    return ExitDone;
}
