// The manual page describes every verb kestactl offers, and no verb it has dropped.
#include "RunCommand.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// The verbs `kestactl --help` lists: the lines after "verbs:" indented by two spaces (their
// summaries are indented further).
std::set<std::string> HelpVerbs(const std::string& help) {
    std::set<std::string> verbs;
    std::istringstream in(help);
    std::string line;
    bool inVerbs = false;
    static const std::regex verbLine(R"(^  ([a-z][a-z-]*)( |$).*)");
    std::smatch m;
    while (std::getline(in, line)) {
        if (line == "verbs:")
            inVerbs = true;
        else if (inVerbs && std::regex_match(line, m, verbLine))
            verbs.insert(m[1]);
    }
    return verbs;
}

// The verbs the page's VERBS section has an entry for: the first word of each tagged paragraph
// (.TP), with the font macro, quotes and groff's escaped hyphens taken off.
std::set<std::string> PageVerbs(std::istream& page) {
    std::set<std::string> verbs;
    std::string line;
    bool inVerbs = false, tag = false;
    static const std::regex tagLine(R"re(^\.[BIR]{1,2} +"?([a-z][a-z\\-]*).*)re");
    std::smatch m;
    while (std::getline(page, line)) {
        if (line.rfind(".SH", 0) == 0) {
            inVerbs = line == ".SH VERBS";
            continue;
        }
        if (!inVerbs)
            continue;
        if (line == ".TP") {
            tag = true;
            continue;
        }
        if (tag && std::regex_match(line, m, tagLine))
            verbs.insert(std::regex_replace(m[1].str(), std::regex(R"(\\-)"), "-"));
        tag = false;
    }
    return verbs;
}

std::string Listed(const std::set<std::string>& words) {
    std::string out;
    for (const std::string& w : words)
        out += " " + w;
    return out;
}

} // namespace

TEST(ManualPage, HasASectionForEveryVerbOfTheHelp) {
    TCommandRun help = RunCommand(std::string(KESTACTL_PATH) + " --help");
    ASSERT_EQ(help.Exit, 0) << help.Output;
    std::set<std::string> offered = HelpVerbs(help.Output);
    ASSERT_TRUE(offered.count("info") && offered.count("sim")) << help.Output;

    std::ifstream file(KESTA_MANUAL_DIR "/kestactl.1");
    ASSERT_TRUE(file) << KESTA_MANUAL_DIR "/kestactl.1";
    std::set<std::string> described = PageVerbs(file);

    std::set<std::string> missing, stale;
    for (const std::string& v : offered)
        if (!described.count(v))
            missing.insert(v);
    for (const std::string& v : described)
        if (!offered.count(v))
            stale.insert(v);
    EXPECT_TRUE(missing.empty()) << "verbs without a section in kestactl.1:" << Listed(missing);
    EXPECT_TRUE(stale.empty()) << "sections of kestactl.1 for verbs kestactl lacks:" << Listed(stale);
}
