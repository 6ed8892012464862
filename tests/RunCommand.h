#pragma once
// Runs a shell command as a script would and keeps its exit code and its output (stderr included).
#include <cstdio>
#include <string>
#include <sys/wait.h>

struct TCommandRun {
    int Exit = -1;
    std::string Output;
};

inline TCommandRun RunCommand(const std::string& command) {
    TCommandRun r;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        r.Output.append(buf, n);
    int status = pclose(pipe);
    r.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}
