/*
 * Paints a memory map with a QPainter. TMapGeometry splits the memory into Rows rows of equal byte
 * count over Area, and Span turns a byte interval into one filled rectangle per row it crosses.
 * PaintMemoryMap paints in layers, each over the last: the space behind the chain, each record's
 * block, a line at every record start, then the underlines. PointOf and AddressAt convert between
 * pixels and addresses using the same RowBytes and RowHeight, so a hit test agrees with what was
 * drawn. MemoryMapImage fixes a geometry, paints the map and puts the legend in a strip below it.
 */
#include "MemoryMapPicture.h"

#include "Texts.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

// Rows are drawn with a gap, so the bands read as lines of a page.
constexpr int RowGap = 2;
// The underline of highlighted records.
constexpr int HighlightHeight = 3;
// Height of the strip under the rows in MemoryMapImage; the legend's 16-pixel line is centred in
// it.
constexpr int LegendHeight = 24;

// Fills [from, to) of the memory, row by row; every piece is at least a pixel wide, so a small
// record is never lost between its neighbours.
void Span(QPainter& p, const TMapGeometry& g, uint64_t from, uint64_t to, const QColor& colour, int top = 0,
          int height = -1) {
    uint32_t rowBytes = g.RowBytes();
    int band = g.RowHeight() - RowGap;
    if (height < 0)
        height = band;
    // Each pass covers what is left of one row: with rowBytes 100, the interval [150, 320) gives
    // [150, 200), [200, 300) and [300, 320).
    while (from < to) {
        uint64_t row = from / rowBytes;
        uint64_t rowEnd = std::min<uint64_t>(to, (row + 1) * rowBytes);
        // Byte offsets within the row are scaled to Area's width with 64-bit products: with width
        // 1024 and rowBytes 100, offset 50 lands 512 pixels from the left.
        int x0 = g.Area.left() + int((from - row * rowBytes) * uint64_t(g.Area.width()) / rowBytes);
        int x1 = g.Area.left() + int((rowEnd - row * rowBytes) * uint64_t(g.Area.width()) / rowBytes);
        int y = g.Area.top() + int(row) * g.RowHeight() + top;
        // The one-pixel minimum keeps a record far smaller than a pixel's worth of bytes visible.
        p.fillRect(QRect(x0, y, std::max(x1 - x0, 1), height), colour);
        from = rowEnd;
    }
}

struct TLegendEntry {
    QColor Colour;
    const char* Text;
};

} // namespace

QColor MapKindColour(TMapKind kind) {
    switch (kind) {
    case TMapKind::Program:
        return QColor(52, 101, 164);
    case TMapKind::Settings:
        return QColor(245, 121, 0);
    case TMapKind::Archive:
        return QColor(78, 154, 6);
    case TMapKind::FpgaImage:
        return QColor(117, 80, 123);
    case TMapKind::System:
        return QColor(196, 160, 0);
    case TMapKind::Unknown:
        break;
    }
    return QColor(136, 138, 133);
}

QColor MapDeadColour() {
    return QColor(46, 52, 54);
}

QColor MapTailColour() {
    return QColor(232, 232, 228);
}

QColor MapDamagedColour() {
    return QColor(204, 0, 0);
}

QColor MapHighlightColour() {
    return QColor(255, 32, 160);
}

// Rounded up so Rows rows cover every byte: Size 1000 over 3 rows gives 334 bytes a row. The
// result is at least 1, so dividing by it is always defined, even for an empty memory.
uint32_t TMapGeometry::RowBytes() const {
    int rows = std::max(Rows, 1);
    return std::max<uint32_t>(1, uint32_t((uint64_t(Size) + uint64_t(rows) - 1) / uint64_t(rows)));
}

// At least RowGap + 1 pixels, so a band keeps one pixel even when Area is shorter than Rows.
int TMapGeometry::RowHeight() const {
    return std::max(Area.height() / std::max(Rows, 1), RowGap + 1);
}

QPoint TMapGeometry::PointOf(uint32_t address) const {
    uint32_t rowBytes = RowBytes();
    uint32_t row = address / rowBytes;
    // The middle of the bytes' pixel, so a neighbour's first pixel is never hit.
    double x = (double(address - row * rowBytes) + 0.5) * Area.width() / rowBytes;
    return {Area.left() + int(x), Area.top() + int(row) * RowHeight() + (RowHeight() - RowGap) / 2};
}

std::optional<uint32_t> TMapGeometry::AddressAt(QPoint point) const {
    if (!Area.contains(point) || Area.width() <= 0)
        return std::nullopt;
    int row = (point.y() - Area.top()) / RowHeight();
    // Rows past the last, or a point in the gap under a band, give no address.
    if (row >= Rows || (point.y() - Area.top()) % RowHeight() >= RowHeight() - RowGap)
        return std::nullopt;
    uint64_t address =
        uint64_t(row) * RowBytes() + uint64_t(point.x() - Area.left()) * RowBytes() / uint64_t(Area.width());
    // The rounded-up row size lets the last row reach past Size; pixels there hold no address.
    if (address >= Size)
        return std::nullopt;
    return uint32_t(address);
}

void PaintMemoryMap(QPainter& p, const TMemoryMap& map, const TMapGeometry& g,
                    const std::function<bool(const TMapRecord&)>& highlighted) {
    // Behind the chain: free, or dead until packed when an append left it unerased, or unknown
    // past a damage.
    QColor behind = map.Damaged ? MapDamagedColour() : map.DirtyTail ? MapDeadColour() : MapTailColour();
    // Painted first, so the records drawn next cover it.
    Span(p, g, map.ChainEnd, map.Size, behind);
    for (const TMapRecord& r : map.Records) {
        if (!r.Live) {
            Span(p, g, r.Address, r.End(), MapDeadColour());
            continue;
        }
        Span(p, g, r.Address, r.End(), MapKindColour(r.Kind));
        // A program's settings are coloured as settings, clipped to the record's end.
        if (r.Kind == TMapKind::Program && r.SettingsLength)
            Span(p, g, uint64_t(r.Address) + r.SettingsOffset,
                 std::min<uint64_t>(r.End(), uint64_t(r.Address) + r.SettingsOffset + r.SettingsLength),
                 MapKindColour(TMapKind::Settings));
    }
    // A line at every record's start, so neighbours of one colour stay apart.
    QColor edge(255, 255, 255, 160);
    // Drawn after all blocks, so the start lines lie on top of them.
    for (const TMapRecord& r : map.Records)
        Span(p, g, r.Address, r.Address + 1, edge);
    if (highlighted)
        for (const TMapRecord& r : map.Records)
            if (highlighted(r))
                Span(p, g, r.Address, r.End(), MapHighlightColour(), g.RowHeight() - RowGap - HighlightHeight,
                     HighlightHeight);
}

void PaintMapLegend(QPainter& p, const QRect& area) {
    const TLegendEntry entries[] = {{MapKindColour(TMapKind::Program), "IDS_MapKindProgram"},
                                    {MapKindColour(TMapKind::Settings), "IDS_MapKindSettings"},
                                    {MapKindColour(TMapKind::Archive), "IDS_MapKindArchive"},
                                    {MapKindColour(TMapKind::FpgaImage), "IDS_MapKindFpga"},
                                    {MapKindColour(TMapKind::System), "IDS_MapKindSystem"},
                                    {MapDeadColour(), "IDS_MapDead"},
                                    {MapTailColour(), "IDS_MapTail"}};
    QFontMetrics metrics(p.font());
    int box = std::min(metrics.height(), area.height());
    int x = area.left();
    for (const TLegendEntry& e : entries) {
        QString text = Tr(e.Text);
        int width = box + 4 + metrics.horizontalAdvance(text) + 12;
        // The first entry is always drawn; after it, an entry that would pass the area's right
        // edge ends the line.
        if (x > area.left() && x + width > area.right())
            break;
        p.fillRect(QRect(x, area.top(), box, box), e.Colour);
        p.setPen(QColor(0, 0, 0));
        p.drawRect(QRect(x, area.top(), box - 1, box - 1));
        p.drawText(QRect(x + box + 4, area.top(), width, box), Qt::AlignLeft | Qt::AlignVCenter, text);
        x += width;
    }
}

TMapGeometry MemoryMapImageGeometry(const TMemoryMap& map, int width, int rows, int bandHeight) {
    TMapGeometry g;
    // The height of rows × (bandHeight + RowGap) makes RowHeight equal bandHeight + RowGap, so
    // each band is exactly bandHeight pixels.
    g.Area = QRect(0, 0, width, rows * (bandHeight + RowGap));
    g.Rows = rows;
    g.Size = map.Size;
    return g;
}

QImage MemoryMapImage(const TMemoryMap& map, int width, int rows, int bandHeight) {
    TMapGeometry g = MemoryMapImageGeometry(map, width, rows, bandHeight);
    QImage image(width, g.Area.height() + LegendHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    PaintMemoryMap(p, map, g);
    PaintMapLegend(p, QRect(4, g.Area.bottom() + 1 + (LegendHeight - 16) / 2, width - 8, 16));
    return image;
}
