#pragma once
// The archive loading window: a message, the current transfer and the total progress. It runs
// its worker once on screen and closes itself when the worker succeeds; after a failure it stays
// open so the user can read where it stopped, and closes with its close box.
#include <QDialog>
#include <QTimer>

#include <functional>

class QLabel;
class QProgressBar;
class TWindowPrompter;

class TLoadArcsForm : public QDialog {
    Q_OBJECT
public:
    using TWorker = std::function<bool()>;

    explicit TLoadArcsForm(QWidget* parent = nullptr);

    // The caller shows the window modally afterwards (exec).
    void Prepare(const QString& message, TWorker worker);
    void SetCurrent(int percent);
    void SetTotal(int percent);
    bool Working() const { return Busy; }
    // While the worker runs, the prompter's progress reports come here.
    TWindowPrompter* Prompter = nullptr;

    QLabel* MainMesLabel;
    QProgressBar* CurProgressBar;
    QLabel* CurProgressLabel;
    QProgressBar* TotalProgressBar;
    QLabel* TotalProgressLabel;
    QTimer SinkCompleteTimer;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void changeEvent(QEvent* event) override;

private:
    void RunWorker();
    void SinkCompleteTimerTimer();

    TWorker Worker;
    bool Done = false;
    bool Busy = false;
    bool Started = false;
};
