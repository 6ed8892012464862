/*
 * Holds the one table that kestactl's main dispatches on. Each row joins a verb's name, the usage
 * and summary the help prints, and the function that runs it. main compares the first argument
 * left after the global options with each Name in table order and runs the first match. The help
 * lists rows in that same order, so a verb runs only if it has a row here, and its place here is
 * its place in the help.
 */
#include "Verbs.h"

// The function-local static is built once, on the first call, and lives to the end of the process,
// so the returned reference stays valid for every caller.
const std::vector<TVerb>& Verbs() {
    // Each brace fills Name, Usage, Summary and Run in that order. In Usage, square brackets mark
    // optional arguments and a bar separates alternatives; the help prints this text unchanged.
    static const std::vector<TVerb> verbs = {
        {"info", "", "show whether a detector is attached and its identity", InfoVerb},
        {"list", "[--english]", "list the detector's programs and the program archive's space", ListVerb},
        {"set-serial", "NUMBER --factory", "write the detector's serial number (factory work)", SetSerialVerb},
        {"set-date", "DAY MONTH YEAR --factory", "write the detector's manufacture date (factory work)",
         SetDateVerb},
        {"set-hw", "VERSION --factory", "write the detector's hardware version (factory work)", SetHwVerb},
        {"install", "PKG [--keep-data|--no-keep-data] [--yes]",
         "install a program package, or update an installed program", InstallVerb},
        {"remove", "NAME|--index N [--yes]", "remove an installed program (its records are saved first)",
         RemoveVerb},
        {"defrag", "", "let the detector pack its program archive and wait for it", DefragVerb},
        {"restore", "FILE", "write records saved before an update or removal back to the detector",
         RestoreVerb},
        {"pack", "MANIFEST -o FILE", "build a package or FPGA image record from a text manifest", PackVerb},
        {"check-pkg", "FILE [--page N]", "validate a package and list its records, items and write streams",
         CheckPkgVerb},
        {"build-fpga", "FILE.rbf --version N -o FILE.arc", "build an FPGA image record from a bitstream",
         BuildFpgaVerb},
        {"extract-ldr", "PKG.spg -o FILE.ldr", "save the loader held in a system package", ExtractLdrVerb},
        {"screenshot", "-o FILE.bmp|FILE.png", "save the detector's display as a 24-bit BMP or a PNG file",
         ScreenshotVerb},
        {"images", "DIR", "copy both device memories into DIR/ArcFlash0.image and DIR/ArcFlash1.image",
         ImagesVerb},
        {"read-mem", "MEM ADDR LEN [-o FILE]", "read device memory as a hex dump or into a file", ReadMemVerb},
        {"sync", "[--yes]", "copy the detector's inspection results into the results database", SyncVerb},
        {"results", "--program impedance|eddy", "list the inspection results of a detector program", ResultsVerb},
        {"conclude", "--program impedance|eddy --row N TEXT", "give a result row its conclusion", ConcludeVerb},
        {"delete-row", "--program impedance|eddy --row N [--yes]", "delete a result row", DeleteRowVerb},
        {"import-paradox", "FILE.DB --program impedance|eddy",
         "import inspection results an older workstation kept in a Paradox table", ImportParadoxVerb},
        {"sim",
         "init DIR [--preset NAME] | plug|unplug|ready|not-ready|screenshots on|off DIR | fault DIR "
         "timeout|short|unplug|corrupt N | corrupt-chain DIR | fill-archive DIR --program impedance|eddy --records N",
         "create and control a simulated detector", SimVerb},
    };
    return verbs;
}
