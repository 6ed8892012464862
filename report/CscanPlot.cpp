#include "CscanPlot.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int Tick = 5;    // length of a ruler tick
constexpr int Gap = 3;     // between a ruler's labels and its ticks, and around the key
constexpr int Swatch = 11; // a key colour's square

QColor KeyColour(int value) {
    return value == 0 ? TCscanView::Background : TCscanView::CellColour(uint8_t(value));
}

} // namespace

int64_t TCscanPlot::TickStep(int64_t extent, int pixels, int label) {
    if (extent <= 0 || pixels <= 0)
        return 0;
    for (int64_t power = 1;; power *= 10)
        for (int64_t m : {1, 2, 5}) {
            const int64_t t = m * power;
            // Pixels between two ticks, in 64 bits: an extent of millions of millimetres must not wrap.
            if (t * pixels >= int64_t(label + 2 * Gap) * extent || t >= extent)
                return t;
        }
}

void TCscanPlot::Place(const QRect& area, int cellsX, int cellsY, int step, double pixelsPerMm) {
    CellsX = std::max(cellsX, 0);
    CellsY = std::max(cellsY, 0);
    Step = std::max(step, 0);
    const QFontMetrics fm(Font);
    // Room for the longest label the rulers can carry.
    const int64_t longest = std::max(TCscanView::Extent(CellsX, Step), TCscanView::Extent(CellsY, Step));
    LabelWidth = std::max(fm.horizontalAdvance(QString::number(longest)), fm.horizontalAdvance(Texts.Unit));
    const int top = fm.height() + Tick + Gap, left = LabelWidth + Tick + 2 * Gap;

    // The key flows in rows below the map.
    int keyRows = 1, x = 0;
    for (const QString& text : Texts.Key) {
        const int w = Swatch + Gap + fm.horizontalAdvance(text) + 3 * Gap;
        if (x > 0 && x + w > area.width() - left) {
            ++keyRows;
            x = 0;
        }
        x += w;
    }
    const int keyHeight = keyRows * std::max(fm.height(), Swatch) + (keyRows + 1) * Gap;

    // The last label is centred on the map's end: half of it lies beyond.
    const QRect room(area.left() + left, area.top() + top,
                     std::max(area.width() - left - LabelWidth / 2 - Gap, 1),
                     std::max(area.height() - top - keyHeight - fm.height() / 2, 1));
    QSize size = room.size();
    if (CellsX > 0 && CellsY > 0) {
        // Square cells: the part as it is, whatever the cell counts.
        double scale = std::min(double(room.width()) / CellsX, double(room.height()) / CellsY);
        if (pixelsPerMm > 0 && Step > 0)
            scale = std::min(scale, pixelsPerMm * Step);
        size = QSize(std::clamp(int(std::lround(CellsX * scale)), 1, room.width()),
                     std::clamp(int(std::lround(CellsY * scale)), 1, room.height()));
    } else {
        const int side = std::min(room.width(), room.height());
        size = QSize(side, side);
    }
    MapRect = QRect(room.topLeft(), size);
    KeyRect =
        QRect(area.left() + left, MapRect.bottom() + 1 + fm.height() / 2, area.width() - left, keyHeight);
}

double TCscanPlot::PixelsPerMm() const {
    const int64_t extent = TCscanView::Extent(CellsX, Step);
    return CellsY > 0 && extent > 0 ? double(MapRect.width()) / double(extent) : 0;
}

bool TCscanPlot::CellAt(const QPoint& at, int& column, int& row) const {
    if (CellsX <= 0 || CellsY <= 0 || !MapRect.contains(at))
        return false;
    // The inverse of the painter's edges: cell k starts at pixel width * k / cells.
    const int64_t px = at.x() - MapRect.left(), py = at.y() - MapRect.top();
    column = int(((px + 1) * CellsX - 1) / MapRect.width());
    row = int(((py + 1) * CellsY - 1) / MapRect.height());
    return true;
}

void TCscanPlot::PaintRuler(QPainter& p, bool across) const {
    const QFontMetrics fm(Font);
    const int cells = across ? CellsX : CellsY;
    const int pixels = across ? MapRect.width() : MapRect.height();
    const int64_t extent = TCscanView::Extent(cells, Step);
    const int label = across ? LabelWidth : fm.height();
    const int64_t t = TickStep(extent, pixels, label);
    p.setPen(Qt::black);
    if (across)
        p.drawLine(MapRect.left(), MapRect.top() - 1, MapRect.right(), MapRect.top() - 1);
    else
        p.drawLine(MapRect.left() - 1, MapRect.top(), MapRect.left() - 1, MapRect.bottom());
    const int64_t last = t > 0 ? extent : 0;
    for (int64_t mm = 0; mm <= last; mm += t > 0 ? t : 1) {
        // The same integer arithmetic as the cells' edges, so a tick meets the cell edge it names.
        const int at = extent > 0 ? int(int64_t(pixels) * mm / extent) : 0;
        const QString text = QString::number(mm);
        if (across) {
            const int x = std::min(MapRect.left() + at, MapRect.right());
            p.drawLine(x, MapRect.top() - 1 - Tick, x, MapRect.top() - 1);
            const int w = fm.horizontalAdvance(text);
            p.drawText(QRect(x - w / 2, MapRect.top() - 1 - Tick - Gap - fm.height(), w, fm.height()),
                       Qt::AlignCenter, text);
        } else {
            const int y = std::min(MapRect.top() + at, MapRect.bottom());
            p.drawLine(MapRect.left() - 1 - Tick, y, MapRect.left() - 1, y);
            p.drawText(QRect(MapRect.left() - 1 - Tick - Gap - LabelWidth, y - fm.height() / 2, LabelWidth,
                             fm.height()),
                       Qt::AlignRight | Qt::AlignVCenter, text);
        }
        if (t == 0)
            break;
    }
}

void TCscanPlot::Paint(QPainter& p, TCscanView& view) const {
    p.save();
    p.setFont(Font);
    const QFontMetrics fm(Font);
    p.drawImage(MapRect.topLeft(), view.Picture(MapRect.size()));
    PaintRuler(p, true);
    PaintRuler(p, false);
    // The unit in the corner the rulers leave free.
    p.setPen(Qt::black);
    p.drawText(QRect(MapRect.left() - 1 - Tick - Gap - LabelWidth,
                     MapRect.top() - 1 - Tick - Gap - fm.height(), LabelWidth, fm.height()),
               Qt::AlignRight | Qt::AlignVCenter, Texts.Unit);

    const int line = std::max(fm.height(), Swatch);
    int x = KeyRect.left(), y = KeyRect.top() + Gap;
    for (int v = 0; v < 4; ++v) {
        const int w = Swatch + Gap + fm.horizontalAdvance(Texts.Key[v]) + 3 * Gap;
        if (x > KeyRect.left() && x + w > KeyRect.right() + 1) {
            x = KeyRect.left();
            y += line + Gap;
        }
        const QRect swatch(x, y + (line - Swatch) / 2, Swatch, Swatch);
        p.fillRect(swatch, KeyColour(v));
        p.setPen(Qt::darkGray);
        p.drawRect(swatch.adjusted(0, 0, -1, -1));
        p.setPen(Qt::black);
        p.drawText(QRect(x + Swatch + Gap, y, w, line), Qt::AlignLeft | Qt::AlignVCenter, Texts.Key[v]);
        x += w;
    }
    p.restore();
}
