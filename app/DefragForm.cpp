/*
 * Modal wait dialog for the detector's defragmentation. Wait stores the watch, clears the failure
 * and finished state, and runs exec. Once the window shows, Clock starts and the timer polls the
 * watch with the elapsed milliseconds, showing the file and total percentages. When the watch
 * reports done, or a poll throws, the timer stops, Finished is set and the dialog accepts. Any
 * caught exception is rethrown from Wait after exec returns. Until Finished, both closing and Esc
 * are refused.
 */
#include "DefragForm.h"

#include "Icons.h"
#include "PercentWidgets.h"
#include "Texts.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

TDefragForm::TDefragForm(QWidget* parent) : QDialog(parent) {
    setObjectName("DefragForm");
    // No close box: only the device's completion ends the wait.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The designed 346 x 137 fits its texts in the small Windows font; here the height follows the text.
    setFixedWidth(346);
    setMinimumHeight(137);
    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setFixedSize(65, 65);
    Image1->setPixmap(DrawDetectorPicture(65, 65));
    MainMesLabel = new QLabel(this);
    MainMesLabel->setObjectName("MainMesLabel");
    MainMesLabel->setWordWrap(true);
    CurProgressLabel = MakePercentLabel(this, "CurProgressLabel");
    CurProgressBar = MakePercentBar(this, "CurProgressBar");
    TotalProgressLabel = MakePercentLabel(this, "TotalProgressLabel");
    TotalProgressBar = MakePercentBar(this, "TotalProgressBar");
    CurProgressBar->setFixedHeight(14);
    TotalProgressBar->setFixedHeight(14);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Image1, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(MainMesLabel, 0, 1, 2, 1);
    grid->addWidget(CurProgressLabel, 2, 0, 1, 2);
    grid->addWidget(CurProgressBar, 3, 0, 1, 2);
    grid->addWidget(TotalProgressLabel, 4, 0, 1, 2);
    grid->addWidget(TotalProgressBar, 5, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    // The width is fixed, while the height may grow past 137 when the message wraps onto more
    // lines.
    grid->setSizeConstraint(QLayout::SetMinAndMaxSize);

    DefragProgressTimer.setInterval(TDefragWatch::PollIntervalMs);
    connect(&DefragProgressTimer, &QTimer::timeout, this, &TDefragForm::DefragProgressTimerTimer);
    ShowProgress(0, 0);
}

void TDefragForm::SetMessage(const QString& text) {
    MainMesLabel->setText(text);
    // A new message starts both bars from zero.
    ShowProgress(0, 0);
}

void TDefragForm::ShowProgress(int total, int file) {
    // Out-of-range figures are clamped: 130 shows as 100 and −5 as 0. The label reads the value
    // back from the bar, so it shows the clamped number.
    CurProgressBar->setValue(std::clamp(file, 0, 100));
    CurProgressLabel->setText(TrFormat("IDS_DefragFilePers", {QString::number(CurProgressBar->value())}));
    TotalProgressBar->setValue(std::clamp(total, 0, 100));
    TotalProgressLabel->setText(
        TrFormat("IDS_DefragTotalPers", {QString::number(TotalProgressBar->value())}));
}

void TDefragForm::Wait(const TMessage& message, TDefragWatch& watch) {
    setWindowTitle(Tr("IDS_MainCaption"));
    SetMessage(MessageText(message));
    Watch = &watch;
    // Reset on each call, so an earlier failure or completion cannot end this wait at once.
    Failure = nullptr;
    Finished = false;
    exec();
    // Once exec has returned, the timer is stopped and the watch dropped, so a late tick has
    // nothing to poll.
    DefragProgressTimer.stop();
    Watch = nullptr;
    if (Failure)
        std::rethrow_exception(Failure);
}

void TDefragForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Restarted on each show, so the watch counts time from when the window appears.
    Clock.start();
    DefragProgressTimer.start();
}

void TDefragForm::DefragProgressTimerTimer() {
    // A tick that arrives after Wait has let go of the watch does nothing.
    if (!Watch)
        return;
    try {
        TDefragProgress p = Watch->Poll(Clock.elapsed());
        ShowProgress(int(p.Total), int(p.File));
        if (!Watch->Done())
            return;
    } catch (...) {
        // Every exception is kept rather than let out of a timer slot; Wait rethrows it outside
        // the event loop.
        Failure = std::current_exception();
    }
    DefragProgressTimer.stop();
    Finished = true;
    // Accepting ends exec in Wait; Finished is already true, so nothing blocks it.
    accept();
}

void TDefragForm::closeEvent(QCloseEvent* event) {
    if (!Finished)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TDefragForm::reject() {
    // Esc does not end the wait either.
    if (Finished)
        QDialog::reject();
}
