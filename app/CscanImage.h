#pragma once
// The C-scan picture beside the result grid. It keeps the 305 x 305 picture drawn by the same
// painter as the protocol and kestactl, which the protocol copies; on the screen it shows the
// map scaled to the space it has with the part's true proportions, millimetre rulers and a key,
// and tells what cell lies under the pointer.
#include "CscanPlot.h"
#include "CscanView.h"

#include <QImage>
#include <QWidget>

struct TResultRow;

class TCscanImage : public QWidget {
    Q_OBJECT
public:
    static constexpr int CaptionRoom = 15;
    explicit TCscanImage(QWidget* parent = nullptr);

    // Loads the row's sizes, step and cells (image read separately when the row holds none) and
    // draws them; no row draws the empty picture.
    void ShowCurrentCscan(const TResultRow* row, const QByteArray& image);
    const QImage& Picture() const { return Drawn; }
    const TCscanView& View() const { return Cscan; }
    // The plot as last laid out for the widget's size: where the map, rulers and key are.
    TCscanPlot Plot() const;
    // What the pointer at this point shows: the cell's column and row, its place in millimetres
    // and its value; empty off the map.
    QString Readout(const QPoint& at) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The width and height captions Draw set, for CaptXLabel and CaptYLabel.
    void CaptionsChanged(const QString& width, const QString& height);
    // What the pointer shows (empty once it leaves the map), for the status bar.
    void PointerReadout(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Redraw();

    TCscanView Cscan;
    QImage Drawn;
    QString LastReadout;
};
