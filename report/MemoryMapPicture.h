#pragma once
// Memory 1 drawn as a grid of rows, each row the same number of bytes, left to right and top to
// bottom: every record a block in the colour of what it holds, removed records as dead space, the
// free tail behind the chain. The window's map and kestactl's picture use the same drawing.
#include "MemoryMap.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <functional>
#include <optional>

class QPainter;

QColor MapKindColour(TMapKind kind);
QColor MapDeadColour();
QColor MapTailColour();
QColor MapDamagedColour();
QColor MapHighlightColour();

struct TMapGeometry {
    QRect Area; // where the rows go
    int Rows = 1;
    uint32_t Size = 0; // bytes of the memory

    uint32_t RowBytes() const;
    int RowHeight() const;
    // The pixel in the middle of a row's band at address.
    QPoint PointOf(uint32_t address) const;
    // The address drawn at point; none outside the rows.
    std::optional<uint32_t> AddressAt(QPoint point) const;
};

// Draws the map; records for which highlighted is true are underlined in the highlight colour.
void PaintMemoryMap(QPainter& painter, const TMemoryMap& map, const TMapGeometry& geometry,
                    const std::function<bool(const TMapRecord&)>& highlighted = {});
// The colours with their names in the active language, in one line from the top left of area.
void PaintMapLegend(QPainter& painter, const QRect& area);
// kestactl's picture: the map over width x rows bands of bandHeight pixels, the legend below.
QImage MemoryMapImage(const TMemoryMap& map, int width = 1024, int rows = 32, int bandHeight = 16);
// The geometry MemoryMapImage uses, for finding an address in it.
TMapGeometry MemoryMapImageGeometry(const TMemoryMap& map, int width = 1024, int rows = 32,
                                    int bandHeight = 16);
