#pragma once
// The C-scan drawn for a person at whatever size the window gives it: the map with the part's
// true proportions (cells x Step in both directions, so cells are square), millimetre rulers
// above and left of it and a key naming the four cell values below. The picture itself is the
// C-scan painter's, only at the map's size. QtGui only, so it can be printed as well as shown.
#include "CscanView.h"

#include <QFont>
#include <QRect>
#include <QString>

struct TCscanPlotTexts {
    QString Unit;   // the rulers' unit, "мм" / "mm"
    QString Key[4]; // values 0, 1, 2 and above 2
};

class TCscanPlot {
public:
    TCscanPlot(const QFont& font, const TCscanPlotTexts& texts) : Font(font), Texts(texts) {}

    // Lays the plot out in area for a map of cellsX x cellsY cells of step millimetres. A
    // positive pixelsPerMm caps the map's scale there, so two plots can be drawn at one scale.
    void Place(const QRect& area, int cellsX, int cellsY, int step, double pixelsPerMm = 0);
    // The map's pixels per millimetre after Place; 0 for a map without cells.
    double PixelsPerMm() const;
    // Paints rulers, key and the view's cells on the map (the view's Load gave the cells).
    void Paint(QPainter& p, TCscanView& view) const;

    // Where the map lies, after Place.
    const QRect& Map() const { return MapRect; }
    const QRect& Key() const { return KeyRect; }
    // The cell under a point of the map; false outside it or on a map without cells.
    bool CellAt(const QPoint& at, int& column, int& row) const;
    // The tick distance in millimetres for a ruler of extent millimetres over pixels: 1, 2 or 5
    // times a power of ten, the smallest whose labels (label pixels wide) do not touch.
    static int64_t TickStep(int64_t extent, int pixels, int label);

private:
    void PaintRuler(QPainter& p, bool across) const;

    QFont Font;
    TCscanPlotTexts Texts;
    QRect MapRect, KeyRect;
    int CellsX = 0, CellsY = 0, Step = 0;
    int LabelWidth = 0;
};
