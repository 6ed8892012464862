#include "SimRecordWriter.h"

// The demo detector's programs; filled in once package files exist.
bool ApplyDemoPrograms(TSimDevice&, std::string&) { return true; }
