/*
 * Builds the archive loading dialog: a picture, a message, and two progress bars with percent
 * labels. A 100 ms timer polls a completion flag that the job sets, and accepts the dialog once
 * the worker has succeeded.
 */
#include "LoadArcsForm.h"

#include "Icons.h"
#include "Texts.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

TLoadArcsForm::TLoadArcsForm(QWidget* parent) : TWorkerDialog(parent, "LoadArcsForm", true) {
    auto* image1 = new QLabel(this);
    image1->setObjectName("Image1");
    image1->setPixmap(DrawDetectorPicture(64, 50));
    MainMesLabel = new QLabel(this);
    MainMesLabel->setObjectName("MainMesLabel");
    MainMesLabel->setWordWrap(true);
    MainMesLabel->setMinimumWidth(280);
    CurProgressLabel = MakePercentLabel("CurProgressLabel");
    CurProgressBar = MakeBar("CurProgressBar");
    TotalProgressLabel = MakePercentLabel("TotalProgressLabel");
    TotalProgressBar = MakeBar("TotalProgressBar");

    auto* grid = new QGridLayout(this);
    grid->addWidget(image1, 0, 0, Qt::AlignTop);
    grid->addWidget(MainMesLabel, 0, 1);
    grid->addWidget(CurProgressLabel, 1, 0, 1, 2);
    grid->addWidget(CurProgressBar, 2, 0, 1, 2);
    grid->addWidget(TotalProgressLabel, 3, 0, 1, 2);
    grid->addWidget(TotalProgressBar, 4, 0, 1, 2);
    // The window takes the layout's size and cannot be resized; the message wraps inside its
    // 280-pixel minimum width.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    SinkCompleteTimer.setInterval(100);
    connect(&SinkCompleteTimer, &QTimer::timeout, this, &TLoadArcsForm::SinkCompleteTimerTimer);
    // The labels get their percent text now, so they are not empty before the first progress
    // report.
    SetCurrent(0);
    SetTotal(0);
}

void TLoadArcsForm::Prepare(const QString& message, TWorker worker) {
    MainMesLabel->setText(message);
    Worker = std::move(worker);
    // The bars go back to zero on each Prepare, so a reused form does not start from the last
    // run's figures.
    Rearm();
    SetCurrent(0);
    SetTotal(0);
}

void TLoadArcsForm::SetCurrent(int percent) {
    // Out-of-range values are clamped, and the label reads the value back from the bar: 130 shows
    // as 100, and -5 shows as 0.
    CurProgressBar->setValue(std::clamp(percent, 0, 100));
    CurProgressLabel->setText(TrFormat("IDS_DefragFilePers", {QString::number(CurProgressBar->value())}));
}

void TLoadArcsForm::SetTotal(int percent) {
    TotalProgressBar->setValue(std::clamp(percent, 0, 100));
    TotalProgressLabel->setText(
        TrFormat("IDS_DefragTotalPers", {QString::number(TotalProgressBar->value())}));
}

void TLoadArcsForm::StartJob() {
    // The timer starts before the job, so a worker that finishes at once is still seen on the next
    // tick.
    SinkCompleteTimer.start();
    // A missing worker counts as success. A worker returning false leaves Done false, so the timer
    // keeps polling and the window stays open.
    RunJob([this] { Done = Worker ? Worker() : true; });
}

void TLoadArcsForm::SinkCompleteTimerTimer() {
    if (Done) {
        // Done is cleared so that a reused form does not close at once on its next run.
        Done = false;
        SinkCompleteTimer.stop();
        accept();
    }
}

void TLoadArcsForm::closeEvent(QCloseEvent* event) {
    TWorkerDialog::closeEvent(event);
    // The timer stops only when the base class really let the window close.
    if (event->isAccepted())
        SinkCompleteTimer.stop();
}

void TLoadArcsForm::reject() {
    TWorkerDialog::reject();
    // The base class may keep the dialog open, so the timer stops only once the dialog is hidden.
    if (!isVisible())
        SinkCompleteTimer.stop();
}

void TLoadArcsForm::ApplyTexts() {
    TWorkerDialog::ApplyTexts();
    // The labels are rebuilt in the new language from the values the bars already hold.
    SetCurrent(CurProgressBar->value());
    SetTotal(TotalProgressBar->value());
}
