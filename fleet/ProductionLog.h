#pragma once
// The production log's side of a factory write: every identity write, complete system write, FPGA
// write and program-image write adds one row, the refused and failed ones included, so a serial
// number that was tried and did not take is on record too. The window's production page and
// kestactl's factory verbs run their writes through RunLoggedWrite.
#include "DeviceInfo.h"
#include "FleetRecorder.h"
#include "Message.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The row of a write on a detector whose identity reads as identity (the identity being written,
// for an identity write), of the given package files with their SHA-256.
TProductionRow ProductionRowFor(const TDeviceInfo& identity, const QString& operation,
                                const std::vector<std::string>& packageFiles);
// The SHA-256 of a file as hex; empty when it cannot be read.
QString FileSha256(const QString& path);

struct TLoggedWrite {
    TProductionRow Row;
    // The write: false when it stopped with a message already shown (Refusal tells which).
    std::function<bool()> Write;
    // The message the write showed when it stopped, if any.
    std::function<TMessage()> Refusal = {};
    // A message as the user reads it, for the row's error text.
    std::function<std::string(const TMessage&)> Text = {};
    // Set after the write when it ran a memory test.
    std::function<std::optional<bool>()> MemoryTest = {};
    // The identity as it stands after a successful write (a written serial, date or version).
    std::function<std::optional<TDeviceInfo>()> Written = {};
};

// Runs the write and adds its row whatever happens; an exception passes on after the row is added.
// warning receives what to show when the row could not be written (recorder null or the database
// refused); the write's own outcome is the return value.
bool RunLoggedWrite(TFleetRecorder* recorder, TLoggedWrite write, TMessage& warning);
