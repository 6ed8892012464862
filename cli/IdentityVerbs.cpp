// kestactl set-serial, set-date, set-hw and flash-system: the production page's identity writes
// and its complete system write. They rewrite the detector's information record, so like the
// window they are factory work: each asks for --factory on its command line, which a production
// script states once and a service technician does not type by accident.
#include "Detector.h"
#include "FactoryWrite.h"
#include "Identity.h"
#include "ProductionLog.h"
#include "TerminalPrompter.h"
#include "Texts.h"
#include "VerbOptions.h"
#include "Verbs.h"

#include <functional>
#include <iostream>

namespace {

// Empty when text is a decimal number in [min, max], as the window reads its edits; otherwise
// the window's message about it.
std::string NumberProblem(const std::string& text, int64_t min, int64_t max, int64_t& value) {
    // The text is trimmed and read as base 10 only: " 42 " passes, "0x10" does not. Value is set
    // even when out of range. The not-a-number message quotes the text as typed; the range message
    // quotes it trimmed.
    bool ok = false;
    QString trimmed = QString::fromStdString(text).trimmed();
    value = trimmed.toLongLong(&ok, 10);
    if (!ok)
        return TrFormat("IDS_NotANumber", {QString::fromStdString(text)}).toStdString();
    if (value < min || value > max)
        return TrFormat("IDS_NumberOutOfRange", {trimmed, QString::number(min), QString::number(max)})
            .toStdString();
    return {};
}

// Splits --factory from the values; refuses without it.
int FactoryArgs(TCliContext& ctx, const TArgs& args, size_t count, const std::string& usage, TArgs& values) {
    // The count is checked before --factory, so a wrong count is reported first. The caller should
    // read values only when ExitDone comes back.
    bool factory = false;
    std::string why;
    values = args;
    if (!TakeVerbArgs(values, {{"--factory", nullptr, nullptr, &factory}}, why))
        return ctx.Usage(why, usage);
    if (values.size() != count)
        return ctx.Usage("wrong number of arguments", usage);
    if (!factory)
        return ctx.Usage("this rewrites the detector's identity; add --factory to confirm factory work",
                         usage);
    return ExitDone;
}

int WriteIdentity(TCliContext& ctx, const std::function<void(TDeviceInfo&)>& change,
                  const std::string& what) {
    // Attaches, refuses a failed attach or a detector without identity, and applies change to a
    // copy for the log row. The detector then applies the same change itself.
    int attached = ctx.Attach();
    if (attached != ExitDone)
        return attached;
    if (ctx.Detector.State() == TAttachState::Failed) {
        ctx.Error(TerminalText(ctx.Detector.AttachError()));
        return ExitFailed;
    }
    if (!ctx.Detector.HasIdentity()) {
        ctx.Error("the detector is not ready for service work");
        return ExitFailed;
    }
    TDeviceInfo wanted = ctx.Detector.DevInfo;
    change(wanted);
    // The row names the identity as intended, built before the write. The lambda reports success
    // whenever WriteIdentity returns, and the error and memory-test members stay empty.
    TLoggedWrite logged{ProductionRowFor(wanted, "identity", {}),
                        [&] {
                            ctx.Detector.WriteIdentity(change);
                            return true;
                        },
                        {},
                        {}};
    ctx.LoggedWrite(std::move(logged));
    if (!ctx.Json)
        std::cout << what << " written; the detector shows it at the next attach.\n";
    else
        std::cout << "{\"written\":true}\n";
    return ExitDone;
}

// Attaches the detector again when it goes out of scope, the write having ended either way.
struct TReattachAfter {
    // The detector is re-attached only when it is present. Every exception is swallowed, because a
    // destructor that throws during unwinding ends the program.
    TDetector& Detector;
    ~TReattachAfter() {
        try {
            if (Detector.Present())
                Detector.Attach();
        } catch (...) {
            // A detector still restarting is read at the next verb.
        }
    }
};

} // namespace

// One value from 0 to MaxSerial, stored as uint32_t.
int SetSerialVerb(TCliContext& ctx, const TArgs& args) {
    const std::string usage = "set-serial NUMBER --factory";
    TArgs v;
    if (int code = FactoryArgs(ctx, args, 1, usage, v); code != ExitDone)
        return code;
    int64_t serial;
    if (std::string problem = NumberProblem(v[0], 0, TIdentityLimits::MaxSerial, serial); !problem.empty())
        return ctx.Usage(problem, usage);
    return WriteIdentity(
        ctx, [&](TDeviceInfo& i) { SetSerialNumber(i, uint32_t(serial)); }, "Serial number");
}

int SetDateVerb(TCliContext& ctx, const TArgs& args) {
    const std::string usage = "set-date DAY MONTH YEAR --factory";
    TArgs v;
    if (int code = FactoryArgs(ctx, args, 3, usage, v); code != ExitDone)
        return code;
    using L = TIdentityLimits;
    int64_t day, month, year;
    // Day, month and year are checked in that order; only the first problem is reported.
    std::string problem = NumberProblem(v[0], L::MinDay, L::MaxDay, day);
    if (problem.empty())
        problem = NumberProblem(v[1], L::MinMonth, L::MaxMonth, month);
    if (problem.empty())
        problem = NumberProblem(v[2], L::MinYear, L::MaxYear, year);
    if (!problem.empty())
        return ctx.Usage(problem, usage);
    return WriteIdentity(
        ctx, [&](TDeviceInfo& i) { SetManufactureDate(i, int(day), int(month), int(year)); },
        "Manufacture date");
}

int SetHwVerb(TCliContext& ctx, const TArgs& args) {
    const std::string usage = "set-hw VERSION --factory";
    TArgs v;
    if (int code = FactoryArgs(ctx, args, 1, usage, v); code != ExitDone)
        return code;
    int64_t version;
    // One value from 0 to MaxHardwareVersion, stored as uint32_t.
    if (std::string problem = NumberProblem(v[0], 0, TIdentityLimits::MaxHardwareVersion, version);
        !problem.empty())
        return ctx.Usage(problem, usage);
    return WriteIdentity(
        ctx, [&](TDeviceInfo& i) { SetHardwareVersion(i, uint32_t(version)); }, "Hardware version");
}

// Checks all arguments before attaching. It then runs the full system write through the production
// log and re-attaches afterwards, so the fleet register sees the detector as the write left it.
int FlashSystemVerb(TCliContext& ctx, const TArgs& input) {
    const std::string usage = "flash-system PKG.spg --serial N --date D M Y --hw V --factory";
    bool factory = false;
    TArgs positional = input;
    std::string serialText, hwText, why;
    TArgs dateText;
    // --date takes three words into dateText, and a missing one is left to the count check below.
    if (!TakeVerbArgs(positional,
                      {{"--factory", nullptr, nullptr, &factory},
                       {"--serial", "N", &serialText, nullptr},
                       {"--hw", "V", &hwText, nullptr},
                       {"--date", "D M Y", nullptr, nullptr, nullptr, &dateText, 3}},
                      why))
        return ctx.Usage(why, usage);
    // Presence is checked before --factory, so an incomplete command is reported as such.
    if (positional.size() != 1 || serialText.empty() || hwText.empty() || dateText.size() != 3)
        return ctx.Usage("flash-system takes one package, --serial, --date and --hw", usage);
    if (!factory)
        return ctx.Usage(
            "this writes a whole new system over the detector's memories; add --factory to confirm "
            "factory work",
            usage);
    using L = TIdentityLimits;
    int64_t serial, day, month, year, hw;
    std::string problem = NumberProblem(serialText, 0, L::MaxSerial, serial);
    if (problem.empty())
        problem = NumberProblem(dateText[0], L::MinDay, L::MaxDay, day);
    if (problem.empty())
        problem = NumberProblem(dateText[1], L::MinMonth, L::MaxMonth, month);
    if (problem.empty())
        problem = NumberProblem(dateText[2], L::MinYear, L::MaxYear, year);
    if (problem.empty())
        problem = NumberProblem(hwText, 0, L::MaxHardwareVersion, hw);
    if (!problem.empty())
        return ctx.Usage(problem, usage);
    int attached = ctx.Attach();
    if (attached != ExitDone)
        return attached;
    if (!ctx.Detector.HasIdentity()) {
        ctx.Error(ctx.Detector.State() == TAttachState::Failed
                      ? TerminalText(ctx.Detector.AttachError())
                      : "the detector is not ready for service work");
        return ExitFailed;
    }
    TTerminalPrompter prompter;
    TFactoryEnv env{ctx.Usb, ctx.Detector.DevInfo, prompter, ctx.Verify, ctx.Detector.JournalFolder};
    TFactoryFields fields{uint32_t(serial), int(day), int(month), int(year), uint32_t(hw)};
    TDeviceInfo written;
    // The row names the identity the write sets: the current one with these fields applied. The
    // last member reads whether the memory test passed once the write has run.
    TLoggedWrite logged{
        ProductionRowFor(FactoryIdentity(ctx.Detector.DevInfo, fields), "flash-system", {positional[0]}),
        [&] { return FlashSystem(env, positional[0], fields, &written); },
        [&] { return prompter.LastError; },
        {},
        [&] { return env.MemoryTestPassed; }};
    bool done = false;
    {
        // The register's row at the end names the detector as it now stands: its new identity and
        // system, or what a write that failed part way left. The window reads it again the same way.
        TReattachAfter reattach{ctx.Detector};
        // The braces end the guard right after the write. Re-attaching therefore happens before
        // the result is printed, and also when LoggedWrite throws.
        done = ctx.LoggedWrite(std::move(logged));
    }
    if (!done)
        return ExitFailed;
    // JSON also gives the loader data address taken from the identity the write returned.
    if (ctx.Json)
        std::cout << "{\"written\":true,\"loader-data-address\":" << written.LoaderDataAddr << "}\n";
    else
        std::cout << TerminalText(TMessage("IDS_SystemUpdated")) << "\n";
    return ExitDone;
}
