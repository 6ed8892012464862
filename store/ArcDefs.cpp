/*
 * Fills and searches the global list of archive definitions, each with one archive slot numbered
 * 2.
 */
#include "ArcDefs.h"

std::vector<TArcDefs> ArcDefsList;

namespace {

TArcDefs MakeDefs(const char* name, int16_t programId, TRecordDecoder decoder) {
    TArcDefs d;
    d.Name = name;
    d.ArchiveCount = 1;
    d.ProgramId = programId;
    d.ArchiveNumbers[0] = 2;
    d.Decoders[0] = decoder;
    return d;
}

} // namespace

// Clears first, so calling it again rebuilds the list rather than doubling it.
void BuildArcDefsList(TRecordDecoder decoder) {
    ArcDefsList.clear();
    ArcDefsList.push_back(MakeDefs("Impedance", 32, decoder));
    ArcDefsList.push_back(MakeDefs("EddyCurrent", 33, decoder));
}

// Compare the result with ArcDefsList.size() before indexing.
size_t FindArcDefs(int programId) {
    size_t i = 0;
    while (i < ArcDefsList.size() && ArcDefsList[i].ProgramId != programId)
        ++i;
    return i;
}
