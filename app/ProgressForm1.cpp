#include "ProgressForm1.h"

#include "Icons.h"
#include "Texts.h"
#include "WindowPrompter.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {
constexpr int PathWidth = 273;
constexpr int PathHeight = 18;
} // namespace

TProgressForm1::TProgressForm1(QWidget* parent) : QDialog(parent) {
    setObjectName("ProgressForm1");
    // No close box: the window goes away only when its job is done.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(Tr("IDS_MainCaption"));

    auto* image1 = new QLabel(this);
    image1->setObjectName("Image1");
    image1->setPixmap(DrawDetectorPicture(64, 50));
    image1->setFixedSize(64, 50);
    MainCaptLabel = new QLabel(this);
    MainCaptLabel->setObjectName("MainCaptLabel");
    QFont bold = MainCaptLabel->font();
    bold.setBold(true);
    MainCaptLabel->setFont(bold);
    Image2 = new QLabel(this);
    Image2->setObjectName("Image2");
    Image2->setFixedSize(PathWidth, PathHeight);
    FileSizeLabel = new QLabel(this);
    FileSizeLabel->setObjectName("FileSizeLabel");
    CompleteLevelLabel = new QLabel(this);
    CompleteLevelLabel->setObjectName("CompleteLevelLabel");
    CompleteLevelLabel->setAlignment(Qt::AlignRight);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setTextVisible(false);
    TotalLabel = new QLabel(this);
    TotalLabel->setObjectName("TotalLabel");
    TotalLabel->setAlignment(Qt::AlignRight);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setTextVisible(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(image1, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(MainCaptLabel, 0, 1);
    grid->addWidget(Image2, 1, 1);
    grid->addWidget(FileSizeLabel, 2, 1);
    grid->addWidget(CompleteLevelLabel, 3, 0, 1, 2);
    grid->addWidget(ProgressBar, 4, 0, 1, 2);
    grid->addWidget(TotalLabel, 5, 0, 1, 2);
    grid->addWidget(ProgressBar1, 6, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    Timer1.setInterval(50);
    connect(&Timer1, &QTimer::timeout, this, &TProgressForm1::Timer1Timer);
    Timer1.start();
    SetItemProgress(0);
    SetTotalProgress(0);
}

QPixmap TProgressForm1::DrawPath(const QString& path, const QFont& font, const QPalette& palette) {
    QPixmap pix(PathWidth, PathHeight);
    pix.fill(palette.color(QPalette::Window));
    QPainter p(&pix);
    p.setFont(font);
    p.setPen(palette.color(QPalette::WindowText));
    QString shown = QFontMetrics(font).elidedText(path, Qt::ElideMiddle, PathWidth);
    p.drawText(QRect(0, 0, PathWidth, PathHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               shown);
    return pix;
}

void TProgressForm1::RunProgress(const QString& title, const QString& filePath, TWorker worker,
                                 const QString& sizeText) {
    Worker = std::move(worker);
    Done = false;
    Started = false;
    MainCaptLabel->setText(title);
    FileSizeLabel->setText(sizeText);
    Image2->setPixmap(DrawPath(filePath, font(), palette()));
    Image2->setToolTip(filePath);
    SetItemProgress(0);
    SetTotalProgress(0);
    exec();
}

void TProgressForm1::SetItemProgress(int percent) {
    ProgressBar->setValue(std::clamp(percent, 0, 100));
    CompleteLevelLabel->setText(TrFormat("IDS_CurentItemSink", {QString::number(percent)}));
}

void TProgressForm1::SetTotalProgress(int percent) {
    ProgressBar1->setValue(std::clamp(percent, 0, 100));
    TotalLabel->setText(TrFormat("IDS_DefragTotalPers", {QString::number(percent)}));
}

void TProgressForm1::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Start once the window is on screen, from the event loop the modal run has entered.
    if (!Started) {
        Started = true;
        QMetaObject::invokeMethod(this, &TProgressForm1::RunWorker, Qt::QueuedConnection);
    }
}

void TProgressForm1::RunWorker() {
    Busy = true;
    // The worker reports its own failures; the window only has to close afterwards.
    struct TDone {
        TProgressForm1* Form;
        ~TDone() {
            Form->Busy = false;
            Form->Done = true;
        }
    } done{this};
    TProgressRoute route(
        Prompter, [this](int p) { SetItemProgress(p); }, [this](int p) { SetTotalProgress(p); });
    if (Worker)
        Worker(*this);
}

void TProgressForm1::Timer1Timer() {
    if (Done && isVisible()) {
        Done = false;
        accept();
    }
}

void TProgressForm1::closeEvent(QCloseEvent* event) {
    if (Busy || isVisible())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// Escape must not end the window while the job runs.
void TProgressForm1::reject() {}

void TProgressForm1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        setWindowTitle(Tr("IDS_MainCaption"));
    QDialog::changeEvent(event);
}
