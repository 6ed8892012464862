/*
 * Shows the core's dialogue on the terminal: messages go through MessageText, errors go to
 * standard error with a "kestactl:" prefix, and questions and notes go to the stream Dialogue
 * picks, which SetDialogueToStderr switches for the whole program. Progress is kept as item and
 * total percentages, drawn on one standard-error line that "\r" overwrites, and only when standard
 * error is a terminal. Drawing records that this line is still open, so that an error or the end
 * of a job first closes it with a newline. The defragmentation waiter polls with the time elapsed
 * since it started.
 */
#include "TerminalPrompter.h"

#include "Format.h"
#include "Texts.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <unistd.h>

std::string TerminalText(const TMessage& message) {
    return MessageText(message).toStdString();
}

namespace {
// One flag shared by every prompter; output goes to standard output until SetDialogueToStderr
// changes it.
bool DialogueToStderr = false;
}

std::ostream& Dialogue() {
    return DialogueToStderr ? std::cerr : std::cout;
}

void SetDialogueToStderr(bool toStderr) {
    DialogueToStderr = toStderr;
}

void TTerminalPrompter::ShowError(const TMessage& message) {
    LastError = message;
    // Closes a progress line still being drawn so the error starts on a line of its own.
    if (Drawing)
        std::cerr << "\n";
    Drawing = false;
    std::cerr << "kestactl: " << TerminalText(message) << "\n";
}

void TTerminalPrompter::ShowInfo(const TMessage& message) {
    Dialogue() << TerminalText(message) << "\n";
}

bool TTerminalPrompter::Ask(const std::string& question) {
    Dialogue() << question << " [y/N] " << std::flush;
    // The question is still printed under --yes, so the log shows what was assumed.
    if (AssumeYes) {
        Dialogue() << "y (--yes)\n";
        return true;
    }
    std::string answer;
    // got is false at end of input; the empty answer is then echoed and taken as no.
    bool got = bool(std::getline(std::cin, answer));
    // Answers piped in are not echoed by a terminal: show what was taken.
    if (!isatty(STDIN_FILENO))
        Dialogue() << answer << "\n";
    if (!got)
        return false;
    // English or Russian yes; anything else, empty included, is the default no.
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "д" || answer == "Д" ||
           answer == "да";
}

bool TTerminalPrompter::AskOkCancel(const TMessage& message) {
    return Ask(TerminalText(message));
}

bool TTerminalPrompter::AskUpdate(const TMessage& message, bool& keepData) {
    // An unset KeepData means keep. The choice is shown as "+" or "-" after the question but is
    // not asked for separately.
    keepData = KeepData.value_or(true);
    std::string keep = TerminalText(TMessage("IDS_SaveTunArcs"));
    return Ask(TerminalText(message) + "\n" + keep + ": " + (keepData ? "+" : "-"));
}

void TTerminalPrompter::DrawProgress() {
    // Only a terminal gets the redrawn line; logs stay clean.
    if (!isatty(STDERR_FILENO))
        return;
    // max turns the unset -1 into 0; for example Total -1 and Item 40 draw "    0%  ( 40%)".
    std::fprintf(stderr, "\r  %3d%%  (%3d%%)", std::max(Total, 0), std::max(Item, 0));
    std::fflush(stderr);
    Drawing = true;
}

void TTerminalPrompter::SetItemProgress(int percent) {
    // Redraws only when the value changes, so repeated reports do not flood the terminal.
    if (percent != Item) {
        Item = percent;
        DrawProgress();
    }
}

void TTerminalPrompter::SetTotalProgress(int percent) {
    if (percent != Total) {
        Total = percent;
        DrawProgress();
    }
}

void TTerminalPrompter::RunWithProgress(const TProgressJob& job, const std::function<void()>& work) {
    Dialogue() << TerminalText(job.Caption) << " " << job.Path << "\n"
               << Tr("IDS_PackageSinkSize").toStdString()
               << FormatKB(job.Bytes, Tr("IDS_KBUnits").toStdString()) << "\n"
               << std::flush;
    // Resetting to -1 makes the first report of this job, even 0, differ and be drawn.
    Item = Total = -1;
    work();
    if (Drawing)
        std::fprintf(stderr, "\n");
    Drawing = false;
}

void TQuietDefragWaiter::Wait(const TMessage& message, TDefragWatch& watch) {
    Dialogue() << TerminalText(message) << "\n" << std::flush;
    auto start = std::chrono::steady_clock::now();
    while (true) {
        auto now = std::chrono::steady_clock::now();
        // Poll is given the milliseconds since the wait began.
        watch.Poll(std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
        if (watch.Done())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(TDefragWatch::PollIntervalMs));
    }
}
