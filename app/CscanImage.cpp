/*
 * Shows one C-scan. A TCscanView holds the current row's cells. Redraw renders them into Drawn, a
 * square image of PictureSize, and emits the width and height captions. The screen is painted
 * separately through a TCscanPlot that Plot lays out afresh for the widget's current rectangle, so
 * the map follows resizes and language changes. With mouse tracking, each move turns the pointer
 * position into a cell readout, which is emitted only when its text changes.
 */
#include "CscanImage.h"

#include "ResultsTable.h"
#include "Texts.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

TCscanImage::TCscanImage(QWidget* parent) : QWidget(parent) {
    setObjectName("CscanImage");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Move events then arrive without a pressed button, so the readout follows the bare pointer.
    setMouseTracking(true);
    // Starts empty so Drawn and the captions exist before any row is shown.
    Cscan.Load(0, 0, 0, {});
    Drawn = QImage(TCscanView::PictureSize, TCscanView::PictureSize, QImage::Format_RGB32);
    Redraw();
}

QSize TCscanImage::sizeHint() const {
    // Eighty pixels more than the picture each way.
    return {TCscanView::PictureSize + 80, TCscanView::PictureSize + 80};
}

QSize TCscanImage::minimumSizeHint() const {
    return {160, 160};
}

void TCscanImage::ShowCurrentCscan(const TResultRow* row, const QByteArray& image) {
    if (row)
        Cscan.Load(row->Width, row->Height, row->Step, row->Image.isEmpty() ? image : row->Image);
    else
        Cscan.Load(0, 0, 0, {});
    Redraw();
}

void TCscanImage::Redraw() {
    Cscan.Draw(Drawn);
    update();
    // Emitted on every redraw, even when the captions are unchanged.
    emit CaptionsChanged(Cscan.CaptX(), Cscan.CaptY());
}

TCscanPlot TCscanImage::Plot() const {
    TCscanPlotTexts texts;
    texts.Unit = Tr("IDS_Units_mm").trimmed();
    const char* const keys[4] = {"IDS_CscanKey0", "IDS_CscanKey1", "IDS_CscanKey2", "IDS_CscanKey3"};
    for (int v = 0; v < 4; ++v)
        texts.Key[v] = Tr(keys[v]);
    TCscanPlot plot(font(), texts);
    // Below the key: room for the height caption the panel puts there.
    plot.Place(rect().adjusted(0, 0, 0, -CaptionRoom), Cscan.DataRect().Width(), Cscan.DataRect().Height(),
               Cscan.Step);
    return plot;
}

QString TCscanImage::Readout(const QPoint& at) const {
    int k = 0, j = 0;
    if (!Plot().CellAt(at, k, j))
        return {};
    const int step = Cscan.Step;
    // Row-major index: with a map 10 cells wide, column k = 3 and row j = 2 give cell 2 × 10 + 3 =
    // 23. Computed in size_t so large maps cannot overflow int.
    const size_t cell = size_t(j) * size_t(Cscan.DataRect().Width()) + size_t(k);
    // Cells past a short image are empty, as the picture shows them.
    const int value = cell < Cscan.Pixels().size() ? Cscan.Pixels()[cell] : 0;
    // Columns and rows are counted from 1, as a person counts them; millimetres from the map's corner.
    return TrFormat("IDS_CscanPointer",
                    {QString::number(k + 1), QString::number(j + 1), QString::number(int64_t(k) * step),
                     QString::number(int64_t(k + 1) * step), QString::number(int64_t(j) * step),
                     QString::number(int64_t(j + 1) * step), QString::number(value)});
}

void TCscanImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    TCscanPlot plot = Plot();
    plot.Paint(p, Cscan);
}

void TCscanImage::mouseMoveEvent(QMouseEvent* event) {
    const QString text = Readout(event->position().toPoint());
    // Comparing with the last text means the status bar hears only real changes, not every pixel
    // of motion.
    if (text != LastReadout) {
        LastReadout = text;
        emit PointerReadout(text);
    }
    QWidget::mouseMoveEvent(event);
}

void TCscanImage::leaveEvent(QEvent* event) {
    // A pointer that leaves while already off the map emits nothing.
    if (!LastReadout.isEmpty()) {
        LastReadout.clear();
        emit PointerReadout({});
    }
    QWidget::leaveEvent(event);
}

void TCscanImage::changeEvent(QEvent* event) {
    // The captions carry the unit of the active language.
    if (event->type() == QEvent::LanguageChange)
        Redraw();
    QWidget::changeEvent(event);
}
