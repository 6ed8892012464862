/*
 * Turns the record's serial, date and version fields into display text. Each setter changes
 * exactly one field and leaves the rest of the record as read.
 */
#include "Identity.h"

#include "Format.h"

TDeviceIdentity DescribeIdentity(const TDeviceInfo& info) {
    TDeviceIdentity id;
    id.Serial = FormatSerial(info.SerialNo);
    id.ManufactureDate = info.MadeAt.DateText();
    id.LoaderVersion = FormatVersion(info.VersionA);
    id.FPGAVersion = FormatVersion(info.FPGAVersion);
    id.HardwareVersion = info.ShownHardwareVersion();
    return id;
}

void SetSerialNumber(TDeviceInfo& info, uint32_t serial) {
    info.SerialNo = serial;
}

void SetManufactureDate(TDeviceInfo& info, int day, int month, int year) {
    // Pack takes year, month, day, the reverse of this function's parameter order.
    info.MadeAt = TPackedDateTime::Pack(year, month, day);
}

void SetHardwareVersion(TDeviceInfo& info, uint32_t version) {
    info.VersionB = version;
}
