#pragma once
// What a core operation needs from whoever runs it: show an error, ask a question, report
// progress and keep the user interface alive between transfer pieces. The window answers with
// message boxes and progress windows, kestactl with the terminal, tests with scripted answers.
#include "Message.h"

#include <cstdint>
#include <functional>
#include <string>

// What the package progress window shows while a long write runs.
// The size line is the text of "IDS_PackageSinkSize" followed by the size in kilobytes.
struct TProgressJob {
    TMessage Caption; // "IDS_PackageSink"
    std::string Path; // the file being written
    int64_t Bytes = 0;
};

class TPrompter {
public:
    virtual ~TPrompter() = default;

    virtual void ShowError(const TMessage& message) = 0;
    virtual void ShowInfo(const TMessage& message) = 0;
    // OK/Cancel question; true for OK.
    virtual bool AskOkCancel(const TMessage& message) = 0;
    // The update question with its "keep settings and archives" box. Returns false when declined;
    // keepData carries the box in and out.
    virtual bool AskUpdate(const TMessage& message, bool& keepData) = 0;

    virtual void SetItemProgress(int percent) = 0;
    virtual void SetTotalProgress(int percent) = 0;
    // Runs pending user-interface events between transfer pieces.
    virtual void Pump() {}
    // Runs work while showing its progress (the window: modally, not closable). Errors of work
    // pass through.
    virtual void RunWithProgress(const TProgressJob& job, const std::function<void()>& work) {
        (void)job;
        work();
    }
    // Runs work in the archive loading window: the message, the current transfer and the total
    // progress. Errors of work pass through.
    virtual void RunArchiveLoad(const TMessage& message, const std::function<void()>& work) {
        (void)message;
        work();
    }
};
