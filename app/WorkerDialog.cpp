/*
 * Base dialog for the progress windows. Without closeBox it shows no close button. The first
 * showing queues StartJob. RunJob marks the dialog busy and routes the prompter's progress to
 * ItemProgress and TotalProgress. Both are undone when the job returns or throws. Closing and
 * Escape are refused while busy or without a close box.
 */
#include "WorkerDialog.h"

#include "PercentWidgets.h"

#include "Texts.h"
#include "WindowPrompter.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>

TWorkerDialog::TWorkerDialog(QWidget* parent, const char* name, bool closeBox)
    : QDialog(parent), CloseBox(closeBox) {
    setObjectName(name);
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    setWindowFlags(closeBox ? flags | Qt::WindowCloseButtonHint : flags);
    setWindowTitle(Tr("IDS_MainCaption"));
}

QProgressBar* TWorkerDialog::MakeBar(const char* name) {
    return MakePercentBar(this, name);
}

QLabel* TWorkerDialog::MakePercentLabel(const char* name) {
    return ::MakePercentLabel(this, name);
}

void TWorkerDialog::RunJob(const std::function<void()>& job) {
    Busy = true;
    // The guard clears Busy even when the job throws.
    struct TIdle {
        bool& Flag;
        ~TIdle() { Flag = false; }
    } idle{Busy};
    // Declared after the guard, so the route is removed first and the flag is cleared after it.
    TProgressRoute route(
        Prompter, [this](int p) { ItemProgress(p); }, [this](int p) { TotalProgress(p); });
    job();
}

void TWorkerDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!Started) {
        Started = true;
        // Queued so showEvent returns and the window paints before the job starts.
        QMetaObject::invokeMethod(this, &TWorkerDialog::StartJob, Qt::QueuedConnection);
    }
}

void TWorkerDialog::closeEvent(QCloseEvent* event) {
    if (Busy || !CloseBox)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// Escape closes only what the close box may close.
void TWorkerDialog::reject() {
    if (!Busy && CloseBox)
        QDialog::reject();
}

void TWorkerDialog::ApplyTexts() {
    setWindowTitle(Tr("IDS_MainCaption"));
}

void TWorkerDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        ApplyTexts();
    QDialog::changeEvent(event);
}
