#pragma once
// Follows the detector while it packs its program archive: polls twice a second and shows the
// file and total percentages. The user cannot close it; it closes itself when the device reports
// completion, or when the device stops answering or making progress.
#include "Defragmentation.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <exception>

class QLabel;
class QProgressBar;

class TDefragForm : public QDialog, public TDefragWaiter {
    Q_OBJECT
public:
    explicit TDefragForm(QWidget* parent = nullptr);

    void SetMessage(const QString& text);
    void ShowProgress(int total, int file);
    // Shows the window modally until the watch is done; its errors come out of here.
    void Wait(const TMessage& message, TDefragWatch& watch) override;

    QLabel* Image1;
    QLabel* MainMesLabel;
    QProgressBar* CurProgressBar;
    QLabel* CurProgressLabel;
    QProgressBar* TotalProgressBar;
    QLabel* TotalProgressLabel;
    QTimer DefragProgressTimer;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void DefragProgressTimerTimer();

    TDefragWatch* Watch = nullptr;
    QElapsedTimer Clock;
    std::exception_ptr Failure;
    bool Finished = false;
};
