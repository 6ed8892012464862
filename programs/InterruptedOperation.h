#pragma once
// What the workstation says at attach about an operation on this detector that was cut off: what
// it was doing, what the detector holds of that program now, and where the removed records are.
#include "LanguageId.h"
#include "Message.h"
#include "OperationJournal.h"

#include <cstdint>
#include <string>
#include <vector>

class TProgramList;

struct TProgramHolding {
    bool Known = false;             // false: no program list could be read (a damaged chain)
    std::vector<uint16_t> Versions; // the program's listed versions, ascending

    bool Present() const { return !Versions.empty(); }
};

// The versions of programId in the loaded list. Reads the headers of the listed programs.
TProgramHolding DescribeHolding(TProgramList& list, uint16_t programId);

// A factory write (IDS_FactoryWriteCut) or a program image (IDS_ImageWriteCut): what was being
// written, when it started and the journal, for the user to run it again.
// A system update or an FPGA write: IDS_InterruptedSystemWrite, with the arguments below and the file
// to run it again with.
// Otherwise IDS_InterruptedOperation: the operation (its kestactl verb), the program's name in the language
// with its versions, when it started, the versions held now ("—" for none, "?" when unknown) and the backup
// file ("—" for none).
TMessage InterruptedMessage(const TOperationJournal& journal, const TProgramHolding& now,
                            TLanguageId language);

// "1.00, 1.05", "—" or "?".
std::string HoldingText(const TProgramHolding& now);
