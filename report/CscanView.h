#pragma once
// The C-scan picture of one result row: the map of inspected cells stretched over a fixed picture,
// a light grid of tenths underneath and the two size captions. Paints on a QImage only, so the
// window, the protocol and kestactl all show the same pixels.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

// Rectangle as left, top, right, bottom (right and bottom outside), as the map and picture are kept.
struct TCscanRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
};

class TCscanView {
public:
    static constexpr int PictureSize = 305; // the window's picture, square
    static const QColor Background;
    static const QColor GridColour;
    // Colour of each cell value: 1 silver, 2 black; values above 2 (never written by the detector
    // programs we know) in a dark red that stands out from both.
    static QColor CellColour(uint8_t value);

    // Stores both rectangles and gives the map Width x Height empty cells; sizes <= 0 give no cells.
    void Setup(const TCscanRect& view, const TCscanRect& data);
    // Setup for a stored row: its sizes, step and cell bytes (extra bytes are ignored, missing
    // cells stay empty and are not held), on a picture of the given size.
    void Load(int width, int height, int step, const QByteArray& image, int pictureWidth = PictureSize,
              int pictureHeight = PictureSize);
    // Paints the whole picture on the image (which must cover ViewRect) and sets both captions.
    void Draw(QImage& image);
    // A fresh picture of ViewRect's size, drawn.
    QImage Picture();
    // The same cells drawn on a picture of another size; ViewRect stays as it was.
    QImage Picture(const QSize& size);

    // Pixel column where map column k starts, and pixel row where map row j starts. Indexes are
    // not limited to 16 bits: a map wider than 32767 cells is drawn whole, not cut.
    int CellLeft(int k) const;
    int CellTop(int j) const;

    // Width and height in millimetres with the unit (" мм" / " mm" in the active language), as
    // Draw last set them.
    const QString& CaptX() const { return CaptXText; }
    const QString& CaptY() const { return CaptYText; }
    // The extent of a side in millimetres: cells x step; nothing for a negative size or step.
    static int64_t Extent(int cells, int step);
    // The caption of a size: its extent, then the unit.
    static QString Caption(int cells, int step);

    // The cells row by row; after Load only as many as the row's image held.
    const std::vector<uint8_t>& Pixels() const { return Cells; }
    std::vector<uint8_t>& Pixels() { return Cells; }
    const TCscanRect& DataRect() const { return Data; }
    const TCscanRect& ViewRect() const { return View; }
    uint16_t Step = 0;

private:
    std::vector<uint8_t> Cells;
    TCscanRect Data;
    TCscanRect View;
    QString CaptXText;
    QString CaptYText;
};
