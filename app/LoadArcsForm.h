#pragma once
// The archive loading window: a message, the current transfer and the total progress. It runs
// its worker once on screen and closes itself when the worker succeeds; after a failure it stays
// open so the user can read where it stopped, and closes with its close box.
#include "WorkerDialog.h"

#include <QTimer>

class TLoadArcsForm : public TWorkerDialog {
    Q_OBJECT
public:
    using TWorker = std::function<bool()>;

    explicit TLoadArcsForm(QWidget* parent = nullptr);

    // The caller shows the window modally afterwards (exec).
    void Prepare(const QString& message, TWorker worker);
    void SetCurrent(int percent);
    void SetTotal(int percent);

    QLabel* MainMesLabel;
    QProgressBar* CurProgressBar;
    QLabel* CurProgressLabel;
    QProgressBar* TotalProgressBar;
    QLabel* TotalProgressLabel;
    QTimer SinkCompleteTimer;

protected:
    void StartJob() override;
    void ApplyTexts() override;
    void ItemProgress(int percent) override { SetCurrent(percent); }
    void TotalProgress(int percent) override { SetTotal(percent); }
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void SinkCompleteTimerTimer();

    TWorker Worker;
    bool Done = false;
};
