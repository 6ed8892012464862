#pragma once
// kestactl's side of the core operations' dialogue: messages on the terminal in the chosen
// language, questions answered by --yes or at the prompt, progress on one redrawn line.
#include "Defragmentation.h"
#include "Prompter.h"

#include <optional>
#include <ostream>

class TTerminalPrompter : public TPrompter {
public:
    bool AssumeYes = false;
    // --keep-data / --no-keep-data; unset: the update dialog's default, keep.
    std::optional<bool> KeepData;
    // The last error shown, for the record of a write that stopped with it.
    TMessage LastError;

    void ShowError(const TMessage& message) override;
    void ShowInfo(const TMessage& message) override;
    bool AskOkCancel(const TMessage& message) override;
    bool AskUpdate(const TMessage& message, bool& keepData) override;
    void SetItemProgress(int percent) override;
    void SetTotalProgress(int percent) override;
    void RunWithProgress(const TProgressJob& job, const std::function<void()>& work) override;

private:
    bool Ask(const std::string& question);
    void DrawProgress();
    int Item = -1;
    int Total = -1;
    bool Drawing = false;
};

// The message in the active language, its technical detail after it.
std::string TerminalText(const TMessage& message);

// Where the dialogue (questions, notes, what is being written) goes: standard output, or standard
// error under --json, so that what a script parses holds the answer and nothing else.
std::ostream& Dialogue();
void SetDialogueToStderr(bool toStderr);

// Waits for the detector to pack its memory: says so once, then polls until it is done.
class TQuietDefragWaiter : public TDefragWaiter {
public:
    void Wait(const TMessage& message, TDefragWatch& watch) override;
};
