#pragma once
// The package download window: runs a worker while it is on screen, shows item and total
// progress, and closes itself once the worker has returned. The user cannot close it meanwhile.
#include "WorkerDialog.h"

#include <QTimer>

class TProgressForm1 : public TWorkerDialog {
    Q_OBJECT
public:
    using TWorker = std::function<void(TProgressForm1&)>;

    explicit TProgressForm1(QWidget* parent = nullptr);

    // Shows the window modally and returns when the worker has finished.
    void RunProgress(const QString& title, const QString& filePath, TWorker worker, const QString& sizeText);
    void SetItemProgress(int percent);
    void SetTotalProgress(int percent);

    // The path as drawn: one line, shortened in the middle.
    static QPixmap DrawPath(const QString& path, const QFont& font, const QPalette& palette);

    QLabel* MainCaptLabel;
    QLabel* Image2;
    QLabel* FileSizeLabel;
    QProgressBar* ProgressBar;
    QLabel* CompleteLevelLabel;
    QProgressBar* ProgressBar1;
    QLabel* TotalLabel;
    QTimer Timer1;

protected:
    void StartJob() override;
    void ApplyTexts() override;
    void ItemProgress(int percent) override { SetItemProgress(percent); }
    void TotalProgress(int percent) override { SetTotalProgress(percent); }

private:
    void Timer1Timer();

    TWorker Worker;
    bool Done = false;
};
