#include "LoadArcsForm.h"

#include "Icons.h"
#include "Texts.h"
#include "WindowPrompter.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

TLoadArcsForm::TLoadArcsForm(QWidget* parent) : QDialog(parent) {
    setObjectName("LoadArcsForm");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(Tr("IDS_MainCaption"));

    auto* image1 = new QLabel(this);
    image1->setObjectName("Image1");
    image1->setPixmap(DrawDetectorPicture(64, 50));
    MainMesLabel = new QLabel(this);
    MainMesLabel->setObjectName("MainMesLabel");
    MainMesLabel->setWordWrap(true);
    MainMesLabel->setMinimumWidth(280);
    CurProgressLabel = new QLabel(this);
    CurProgressLabel->setObjectName("CurProgressLabel");
    CurProgressLabel->setAlignment(Qt::AlignRight);
    CurProgressBar = new QProgressBar(this);
    CurProgressBar->setObjectName("CurProgressBar");
    CurProgressBar->setTextVisible(false);
    TotalProgressLabel = new QLabel(this);
    TotalProgressLabel->setObjectName("TotalProgressLabel");
    TotalProgressLabel->setAlignment(Qt::AlignRight);
    TotalProgressBar = new QProgressBar(this);
    TotalProgressBar->setObjectName("TotalProgressBar");
    TotalProgressBar->setTextVisible(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(image1, 0, 0, Qt::AlignTop);
    grid->addWidget(MainMesLabel, 0, 1);
    grid->addWidget(CurProgressLabel, 1, 0, 1, 2);
    grid->addWidget(CurProgressBar, 2, 0, 1, 2);
    grid->addWidget(TotalProgressLabel, 3, 0, 1, 2);
    grid->addWidget(TotalProgressBar, 4, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    SinkCompleteTimer.setInterval(100);
    connect(&SinkCompleteTimer, &QTimer::timeout, this, &TLoadArcsForm::SinkCompleteTimerTimer);
    SetCurrent(0);
    SetTotal(0);
}

void TLoadArcsForm::Prepare(const QString& message, TWorker worker) {
    MainMesLabel->setText(message);
    Worker = std::move(worker);
    Started = false;
    SetCurrent(0);
    SetTotal(0);
}

void TLoadArcsForm::SetCurrent(int percent) {
    CurProgressBar->setValue(std::clamp(percent, 0, 100));
    CurProgressLabel->setText(TrFormat("IDS_DefragFilePers", {QString::number(CurProgressBar->value())}));
}

void TLoadArcsForm::SetTotal(int percent) {
    TotalProgressBar->setValue(std::clamp(percent, 0, 100));
    TotalProgressLabel->setText(
        TrFormat("IDS_DefragTotalPers", {QString::number(TotalProgressBar->value())}));
}

void TLoadArcsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!Started) {
        Started = true;
        QMetaObject::invokeMethod(this, &TLoadArcsForm::RunWorker, Qt::QueuedConnection);
    }
}

void TLoadArcsForm::RunWorker() {
    SinkCompleteTimer.start();
    Busy = true;
    struct TIdle {
        bool& Flag;
        ~TIdle() { Flag = false; }
    } idle{Busy};
    TProgressRoute route(
        Prompter, [this](int p) { SetCurrent(p); }, [this](int p) { SetTotal(p); });
    Done = Worker ? Worker() : true;
}

void TLoadArcsForm::SinkCompleteTimerTimer() {
    if (Done) {
        Done = false;
        SinkCompleteTimer.stop();
        accept();
    }
}

void TLoadArcsForm::closeEvent(QCloseEvent* event) {
    if (Busy) {
        event->ignore();
        return;
    }
    SinkCompleteTimer.stop();
    QDialog::closeEvent(event);
}

void TLoadArcsForm::reject() {
    if (!Busy) {
        SinkCompleteTimer.stop();
        QDialog::reject();
    }
}

void TLoadArcsForm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        setWindowTitle(Tr("IDS_MainCaption"));
        SetCurrent(CurProgressBar->value());
        SetTotal(TotalProgressBar->value());
    }
    QDialog::changeEvent(event);
}
