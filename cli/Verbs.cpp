#include "Verbs.h"

const std::vector<TVerb>& Verbs() {
    static const std::vector<TVerb> verbs = {
        {"info", "", "show whether a detector is attached and its identity", RunInfo},
        {"read-mem", "MEM ADDR LEN [-o FILE]", "read device memory as a hex dump or into a file", RunReadMem},
        {"sim",
         "init DIR [--preset NAME] | plug|unplug|ready|not-ready|screenshots on|off DIR | fault DIR "
         "timeout|short|unplug N | corrupt-chain DIR",
         "create and control a simulated detector", RunSim},
    };
    return verbs;
}
