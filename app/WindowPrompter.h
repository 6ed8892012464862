#pragma once
// The prompter for core operations run from the window: message boxes captioned with the
// application title, and the progress of whichever progress window is running the job.
#include "Prompter.h"

#include <QString>

#include <functional>

class QWidget;
class TLoadArcsForm;
class TProgressForm1;
class TUpdateProgForm;

class TWindowPrompter : public TPrompter {
public:
    explicit TWindowPrompter(QWidget* parent) : Parent(parent) {}

    void ShowError(const TMessage& message) override;
    void ShowInfo(const TMessage& message) override;
    bool AskOkCancel(const TMessage& message) override;
    bool AskUpdate(const TMessage& message, bool& keepData) override;
    void SetItemProgress(int percent) override;
    void SetTotalProgress(int percent) override;
    void Pump() override;
    // In the package progress window; an error of work comes out of here once the window closed.
    void RunWithProgress(const TProgressJob& job, const std::function<void()>& work) override;
    // In the archive loading window. An error of work is told over the window, which then stays
    // open where it stopped until the user closes it; it does not come out of here.
    void RunArchiveLoad(const TMessage& message, const std::function<void()>& work) override;

    // The windows the questions and long jobs use; created once with the main window.
    TUpdateProgForm* UpdateForm = nullptr;
    TProgressForm1* ProgressForm = nullptr;
    TLoadArcsForm* LoadArcsForm = nullptr;

    void ShowErrorText(const QString& text);
    // The last error shown as a message, for the record of a write that stopped with it.
    TMessage LastError;
    // Something went wrong but the work was done (a sync that had to leave records out).
    void ShowWarningText(const QString& text);
    // The running progress window's setters; empty functions when none runs.
    void SetProgressSink(std::function<void(int)> item, std::function<void(int)> total);

private:
    QWidget* Parent;
    std::function<void(int)> Item;
    std::function<void(int)> Total;
};

// Routes the prompter's progress to a running progress window for as long as it lives.
class TProgressRoute {
public:
    TProgressRoute(TWindowPrompter* prompter, std::function<void(int)> item, std::function<void(int)> total)
        : Prompter(prompter) {
        if (Prompter)
            Prompter->SetProgressSink(std::move(item), std::move(total));
    }
    ~TProgressRoute() {
        if (Prompter)
            Prompter->SetProgressSink({}, {});
    }
    TProgressRoute(const TProgressRoute&) = delete;
    TProgressRoute& operator=(const TProgressRoute&) = delete;

private:
    TWindowPrompter* Prompter;
};
