#pragma once
// What both progress windows share: the job starts from the event loop once the window is on
// screen (so it paints before the first transfer), the user cannot close the window while the
// job runs, the prompter's progress reaches the window meanwhile, and the window takes the main
// window's caption in the active language.
#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class TWindowPrompter;

class TWorkerDialog : public QDialog {
    Q_OBJECT
public:
    bool Working() const { return Busy; }
    // While the job runs, the prompter's progress reports come here.
    TWindowPrompter* Prompter = nullptr;

protected:
    TWorkerDialog(QWidget* parent, const char* name, bool closeBox);

    // The next showing runs the job again.
    void Rearm() { Started = false; }
    // Runs with the prompter's progress routed to the two setters; Busy while it runs.
    void RunJob(const std::function<void()>& job);
    virtual void StartJob() = 0;
    virtual void ApplyTexts();
    virtual void ItemProgress(int percent) = 0;
    virtual void TotalProgress(int percent) = 0;

    QProgressBar* MakeBar(const char* name);
    QLabel* MakePercentLabel(const char* name);

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void changeEvent(QEvent* event) override;

    bool Busy = false;
    bool CloseBox;

private:
    bool Started = false;
};
