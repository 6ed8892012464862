#pragma once
// The prompter for core operations run from the window: message boxes captioned with the
// application title, and the progress of whichever progress window is running the job.
#include "Prompter.h"

#include <QString>

#include <functional>

class QWidget;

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

    void ShowErrorText(const QString& text);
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
