// kestactl set-serial, set-date, set-hw: the production page's identity writes. They rewrite the
// detector's information record, so like the window they are factory work: each asks for
// --factory on its command line, which a production script states once and a service
// technician does not type by accident.
#include "DeviceCommands.h"
#include "Identity.h"
#include "Verbs.h"

#include <functional>
#include <iostream>

namespace {

bool Decimal(const std::string& text, int64_t min, int64_t max, int64_t& value) {
    int64_t parsed;
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (hex || !ParseNumber(text, parsed) || parsed < min || parsed > max)
        return false;
    value = parsed;
    return true;
}

// Splits --factory from the values; refuses without it.
int FactoryArgs(TCliContext& ctx, const TArgs& args, size_t count, const std::string& usage, TArgs& values) {
    bool factory = false;
    for (const std::string& a : args)
        (a == "--factory" ? factory = true : (values.push_back(a), false));
    if (values.size() != count)
        return ctx.Usage("wrong number of arguments", usage);
    if (!factory)
        return ctx.Usage("this rewrites the detector's identity; add --factory to confirm factory work",
                         usage);
    return ExitDone;
}

int WriteIdentity(TCliContext& ctx, const std::function<void(TDeviceInfo&)>& change,
                  const std::string& what) {
    int attached = ctx.Attach();
    if (attached != ExitDone)
        return attached;
    if (!IsServiceReady(ctx.Usb)) {
        ctx.Error("the detector is not ready for service work");
        return ExitFailed;
    }
    TDeviceInfo info = QueryDeviceInfo(ctx.Usb);
    info.VersionB = info.ShownHardwareVersion();
    change(info);
    WriteDeviceInfo(ctx.Usb, info);
    if (!ctx.Json)
        std::cout << what << " written; the detector shows it at the next attach.\n";
    else
        std::cout << "{\"written\":true}\n";
    return ExitDone;
}

} // namespace

int RunSetSerial(TCliContext& ctx, const TArgs& args) {
    const std::string usage = "set-serial NUMBER --factory";
    TArgs v;
    if (int code = FactoryArgs(ctx, args, 1, usage, v); code != ExitDone)
        return code;
    int64_t serial;
    if (!Decimal(v[0], 0, TIdentityLimits::MaxSerial, serial))
        return ctx.Usage("'" + v[0] + "' is not a serial number (0 to 4294967295)", usage);
    return WriteIdentity(
        ctx, [&](TDeviceInfo& i) { SetSerialNumber(i, uint32_t(serial)); }, "Serial number");
}

int RunSetDate(TCliContext& ctx, const TArgs& args) {
    const std::string usage = "set-date DAY MONTH YEAR --factory";
    TArgs v;
    if (int code = FactoryArgs(ctx, args, 3, usage, v); code != ExitDone)
        return code;
    using L = TIdentityLimits;
    int64_t day, month, year;
    if (!Decimal(v[0], L::MinDay, L::MaxDay, day) || !Decimal(v[1], L::MinMonth, L::MaxMonth, month) ||
        !Decimal(v[2], L::MinYear, L::MaxYear, year))
        return ctx.Usage("not a manufacture date (day 1-31, month 1-12, year 2000-2063)", usage);
    return WriteIdentity(
        ctx, [&](TDeviceInfo& i) { SetManufactureDate(i, int(day), int(month), int(year)); },
        "Manufacture date");
}

int RunSetHw(TCliContext& ctx, const TArgs& args) {
    const std::string usage = "set-hw VERSION --factory";
    TArgs v;
    if (int code = FactoryArgs(ctx, args, 1, usage, v); code != ExitDone)
        return code;
    int64_t version;
    if (!Decimal(v[0], 0, TIdentityLimits::MaxHardwareVersion, version))
        return ctx.Usage("'" + v[0] + "' is not a hardware version (0 to 999)", usage);
    return WriteIdentity(
        ctx, [&](TDeviceInfo& i) { SetHardwareVersion(i, uint32_t(version)); }, "Hardware version");
}
