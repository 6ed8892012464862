#pragma once
// Updating the detector's system program (the file manager, with the loader inside) from a
// system package: the version rules against the record in memory 0, the old system's settings
// and records kept or dropped, the package's further records appended to memory 1, the new
// record written over the old one in memory 0 and the loader's address in the identity record.
//
// Order of the writes: the memory 1 records go first, unlinked; then the system record in memory
// 0 (its first page last) and the loader address, each read back; only then are the memory 1
// records linked. A failure before the system record is written leaves the installed system as it
// was and the new records taken back. A cut-off while memory 0 is written cannot be undone (the
// record is rewritten in place): the journal stays, whether the detector is still there or not,
// until memory 0 holds the whole new record read back, and tells the next attach what was
// interrupted and where the removed records are. An update run again on a detector in that state
// (its journal names a system update, or its system record is not whole) is offered whatever the
// versions say, and carries the settings of the record memory 0 held before the first attempt,
// which the update copies to the backup folder before it writes memory 0.
#include "Installer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class TChainWriter;
class TPackItems;
class TUDataSource;

// Whether the system record at address in memory 0 is whole: its Length inside the memory, its
// items walking exactly to its end, item 0 the system program's header, item 1 present and every
// compressed item inflating. A rewrite of the record cut off part way leaves one that is not,
// most of the time. Device errors pass through.
bool SystemRecordWhole(TUDataSource& memory0, int32_t address);
// The same look, answering with the version in the header of a whole record: the attach takes it
// from the bytes it reads anyway. None for a record that is not whole.
std::optional<uint16_t> WholeSystemVersion(TUDataSource& memory0, int32_t address);

// The writes of one loaded system package, as the progress window runs them: the records behind
// the system record through writer (not committed on a failure; the caller takes them back), the
// system record at the system record address of memory 0, LoaderDataAddr = loaderDataAddress.
void WriteSystemUpdate(TInstallEnv& env, TPackItems& package, TChainWriter& writer,
                       uint32_t loaderDataAddress, const TProgress& item = {});

// One system package through the version rules, the carry-over or removal, the space tests and
// the writes. Refused before anything is written when its system record does not fit memory 0
// behind the system record address or its records do not fit memory 1. Sends CmdProgramsChanged
// when memory 1 changed and CmdSystemUpdated after a complete write, then reloads. The caller
// brackets the exchange. loaderDataAddress, when given, receives the address written.
TInstallOutcome UpdateSystemPackage(TInstallEnv& env, const std::string& path,
                                    uint32_t* loaderDataAddress = nullptr);

// The update as the device page's button runs it: inside one exchange, packages from nextFile
// (empty when the user cancels) until the user cancels or the operation ends; after a written
// package the next file is asked for again. True when a package was written.
bool RunSystemUpdate(TInstallEnv& env, const std::function<std::string()>& nextFile,
                     uint32_t* loaderDataAddress = nullptr);
