/*
 * Builds the package download window: a detector picture, a bold caption, a fixed-size path strip
 * and a size label above two percent labels with their bars, all in a grid that fixes the window's
 * size. RunProgress stores the worker, resets the texts and bars, starts a 50 ms timer and enters
 * the modal loop. StartJob runs the worker through RunJob and raises Done when it returns. The
 * timer sees Done and accepts the dialog, which ends exec. ApplyTexts rebuilds the percent labels
 * from the bar values.
 */
#include "ProgressForm1.h"

#include "Icons.h"
#include "Texts.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>

namespace {
// DrawPath draws into a pixmap of exactly this size, so a long path never widens the label or the
// window.
constexpr int PathWidth = 273;
constexpr int PathHeight = 18;
} // namespace

TProgressForm1::TProgressForm1(QWidget* parent) : TWorkerDialog(parent, "ProgressForm1", false) {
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
    CompleteLevelLabel = MakePercentLabel("CompleteLevelLabel");
    ProgressBar = MakeBar("ProgressBar");
    TotalLabel = MakePercentLabel("TotalLabel");
    ProgressBar1 = MakeBar("ProgressBar1");

    auto* grid = new QGridLayout(this);
    grid->addWidget(image1, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(MainCaptLabel, 0, 1);
    grid->addWidget(Image2, 1, 1);
    grid->addWidget(FileSizeLabel, 2, 1);
    grid->addWidget(CompleteLevelLabel, 3, 0, 1, 2);
    grid->addWidget(ProgressBar, 4, 0, 1, 2);
    grid->addWidget(TotalLabel, 5, 0, 1, 2);
    grid->addWidget(ProgressBar1, 6, 0, 1, 2);
    // SetFixedSize makes the dialog take its layout's size hint and keeps the user from resizing
    // it.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    Timer1.setInterval(50);
    connect(&Timer1, &QTimer::timeout, this, &TProgressForm1::Timer1Timer);
    // The percent labels get their text here, before any run, so they are never blank.
    SetItemProgress(0);
    SetTotalProgress(0);
}

QPixmap TProgressForm1::DrawPath(const QString& path, const QFont& font, const QPalette& palette) {
    QPixmap pix(PathWidth, PathHeight);
    pix.fill(palette.color(QPalette::Window));
    QPainter p(&pix);
    p.setFont(font);
    p.setPen(palette.color(QPalette::WindowText));
    // ElideMiddle keeps the start of the path and the file name at its end and replaces the middle
    // with an ellipsis. RunProgress puts the full path in the tooltip.
    QString shown = QFontMetrics(font).elidedText(path, Qt::ElideMiddle, PathWidth);
    p.drawText(QRect(0, 0, PathWidth, PathHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               shown);
    return pix;
}

void TProgressForm1::RunProgress(const QString& title, const QString& filePath, TWorker worker,
                                 const QString& sizeText) {
    Worker = std::move(worker);
    // Done is cleared before exec, so a flag left over from an earlier run cannot close the new
    // window at its first tick.
    Done = false;
    Rearm();
    MainCaptLabel->setText(title);
    FileSizeLabel->setText(sizeText);
    Image2->setPixmap(DrawPath(filePath, font(), palette()));
    Image2->setToolTip(filePath);
    SetItemProgress(0);
    SetTotalProgress(0);
    // Ticks only while the window is up: an idle program should not wake twenty times a second.
    Timer1.start();
    exec();
    Timer1.stop();
}

void TProgressForm1::SetItemProgress(int percent) {
    // Only the bar is clamped to 0..100. The label shows the number as given, so 120 gives a full
    // bar and a label reading 120.
    ProgressBar->setValue(std::clamp(percent, 0, 100));
    CompleteLevelLabel->setText(TrFormat("IDS_CurentItemSink", {QString::number(percent)}));
}

void TProgressForm1::SetTotalProgress(int percent) {
    ProgressBar1->setValue(std::clamp(percent, 0, 100));
    TotalLabel->setText(TrFormat("IDS_DefragTotalPers", {QString::number(percent)}));
}

void TProgressForm1::StartJob() {
    // The worker reports its own failures; whatever happens, the window closes afterwards.
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = true; }
    } done{Done};
    RunJob([this] {
        // With no worker, nothing runs, but Done is still set and the window closes.
        if (Worker)
            Worker(*this);
    });
}

void TProgressForm1::Timer1Timer() {
    // If Done is set before the window is shown, it is kept until a tick finds the window visible.
    // Clearing it first means a later tick cannot accept twice.
    if (Done && isVisible()) {
        Done = false;
        accept();
    }
}

void TProgressForm1::ApplyTexts() {
    TWorkerDialog::ApplyTexts();
    // The labels are rebuilt in the new language from the bar values, which are already clamped.
    SetItemProgress(ProgressBar->value());
    SetTotalProgress(ProgressBar1->value());
}
