/*
 * Draws two C-scans side by side at one scale. Show loads a row into Views[side], remembers
 * whether that side holds a row and stores its caption. Half splits the width, minus Gap, into two
 * areas below a caption line. Plot first fits each shown side alone to learn its own pixels per
 * millimetre, then places the asked side at the smaller of them, so both halves share one scale.
 * Painting writes each caption and draws only shown sides.
 */
#include "CscanPair.h"

#include "ResultsTable.h"
#include "Texts.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr int Gap = 16; // between the two halves

TCscanPlotTexts PlotTexts() {
    TCscanPlotTexts texts;
    texts.Unit = Tr("IDS_Units_mm").trimmed();
    const char* const keys[4] = {"IDS_CscanKey0", "IDS_CscanKey1", "IDS_CscanKey2", "IDS_CscanKey3"};
    for (int v = 0; v < 4; ++v)
        texts.Key[v] = Tr(keys[v]);
    return texts;
}

} // namespace

TCscanPair::TCscanPair(QWidget* parent) : QWidget(parent) {
    setObjectName("CscanPair");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    for (TCscanView& v : Views)
        v.Load(0, 0, 0, {});
}

QSize TCscanPair::sizeHint() const {
    // Two single-view widths plus the gap; 100 pixels of extra height leave room for the caption
    // line.
    return {2 * (TCscanView::PictureSize + 80) + Gap, TCscanView::PictureSize + 100};
}

QSize TCscanPair::minimumSizeHint() const {
    return {2 * 160 + Gap, 200};
}

void TCscanPair::Show(int side, const TResultRow* row, const QByteArray& image, const QString& caption) {
    Shown[side] = row != nullptr;
    if (row)
        Views[side].Load(row->Width, row->Height, row->Step, row->Image.isEmpty() ? image : row->Image);
    else
        Views[side].Load(0, 0, 0, {});
    Captions[side] = caption;
    update();
}

QRect TCscanPair::Half(int side) const {
    // For a 700-pixel widget each half is (700 − 16) / 2 = 342 wide, and the right one starts at
    // 358.
    const int w = (width() - Gap) / 2;
    const int top = fontMetrics().height() + 6; // the caption's line
    // The height is kept at least 1, so a very short widget still yields a non-empty rectangle.
    return QRect(side == 0 ? 0 : w + Gap, top, w, std::max(height() - top, 1));
}

TCscanPlot TCscanPair::Placed(int side, double pixelsPerMm) const {
    TCscanPlot plot(font(), PlotTexts());
    const TCscanView& v = Views[side];
    plot.Place(Half(side), v.DataRect().Width(), v.DataRect().Height(), v.Step, pixelsPerMm);
    return plot;
}

TCscanPlot TCscanPair::Plot(int side) const {
    // Each fitted alone first; both are then drawn at the finer of the two scales, which the
    // larger part needs to fit.
    double scale = 0;
    for (int s = 0; s < 2; ++s) {
        // A hidden side, or one whose lone fit gives no positive scale, does not vote. With 2.5
        // and 1.8 pixels per mm both sides draw at 1.8. With no vote the scale stays 0, which
        // Placed passes through as in the lone fit.
        const double own = Shown[s] ? Placed(s, 0).PixelsPerMm() : 0;
        if (own > 0)
            scale = scale > 0 ? std::min(scale, own) : own;
    }
    return Placed(side, scale);
}

void TCscanPair::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    for (int side = 0; side < 2; ++side) {
        const QRect half = Half(side);
        p.setPen(palette().windowText().color());
        // The caption is cut with an ellipsis to its half's width, in the band above the half.
        p.drawText(QRect(half.left(), 0, half.width(), half.top()), Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(Captions[side], Qt::ElideRight, half.width()));
        if (!Shown[side])
            continue;
        TCscanView view = Views[side];
        Plot(side).Paint(p, view);
    }
}
