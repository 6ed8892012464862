#include "CscanView.h"

#include "Texts.h"

#include <QPainter>

#include <algorithm>

const QColor TCscanView::Background(255, 255, 255);
const QColor TCscanView::GridColour(240, 240, 240);

QColor TCscanView::CellColour(uint8_t value) {
    switch (value) {
    case 1:
        return QColor(192, 192, 192);
    case 2:
        return QColor(0, 0, 0);
    default:
        return QColor(200, 0, 0);
    }
}

void TCscanView::Setup(const TCscanRect& view, const TCscanRect& data) {
    View = view;
    Data = data;
    Cells.clear();
    int64_t w = Data.Width(), h = Data.Height();
    if (w > 0 && h > 0)
        Cells.assign(size_t(w * h), 0);
}

void TCscanView::Load(int width, int height, int step, const QByteArray& image, int pictureWidth,
                      int pictureHeight) {
    View = {0, 0, pictureWidth, pictureHeight};
    Data = {0, 0, width, height};
    // A negative step is no pitch at all; larger ones keep their low 16 bits, as the field holds.
    Step = step < 0 ? 0 : uint16_t(step);
    // Only the cells the row holds are kept: the ones after a short image are empty anyway, and
    // sizes read from a damaged table must not make us allocate gigabytes of nothing.
    Cells.clear();
    if (width > 0 && height > 0) {
        size_t n = size_t(std::min<int64_t>(int64_t(width) * height, image.size()));
        Cells.assign(image.constData(), image.constData() + n);
    }
}

// Integer arithmetic throughout, so that neighbouring cells share their edge pixel row or column
// and marked cells meet without gaps. 64-bit products: huge pictures or maps must not overflow.
int TCscanView::CellLeft(int k) const {
    int64_t cells = Data.Width();
    return cells == 0 ? 0 : int(int64_t(View.Width()) * k / cells);
}

int TCscanView::CellTop(int j) const {
    int64_t cells = Data.Height();
    return cells == 0 ? 0 : int(int64_t(View.Height()) * j / cells);
}

int64_t TCscanView::Extent(int cells, int step) {
    // A map with a negative size has no cells, and so no extent either.
    return int64_t(std::max(cells, 0)) * std::max(step, 0);
}

QString TCscanView::Caption(int cells, int step) {
    return QString::number(Extent(cells, step)) + Tr("IDS_Units_mm");
}

void TCscanView::Draw(QImage& image) {
    QPainter p(&image);
    const int left = View.Left, top = View.Top, W = View.Width(), H = View.Height();
    p.fillRect(QRect(left, top, W, H), Background);
    CaptXText = Caption(Data.Width(), Step);
    CaptYText = Caption(Data.Height(), Step);

    // Eleven lines each way; a line stops one pixel short of its end point.
    p.setPen(Qt::NoPen);
    for (int i = 0; i <= 10; ++i) {
        int y = (H - 1) * i / 10, x = (W - 1) * i / 10;
        p.fillRect(QRect(left, top + y, W, 1), GridColour);
        p.fillRect(QRect(left + x, top, 1, H), GridColour);
    }

    p.end();
    if (Cells.empty() || W <= 0 || H <= 0)
        return;
    // Cells are filled straight into 32-bit images (a painter call per cell costs more than the
    // cell itself on large maps); other formats, or a picture outside the image, go through a painter.
    const bool direct = (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32 ||
                         image.format() == QImage::Format_ARGB32_Premultiplied) &&
                        image.rect().contains(QRect(left, top, W, H));
    const QRgb colours[4] = {0, CellColour(1).rgb(), CellColour(2).rgb(), CellColour(3).rgb()};
    QPainter fallback;
    if (!direct)
        fallback.begin(&image);
    auto fill = [&](int x0, int y0, int x1, int y1, uint8_t v) {
        const QRgb colour = colours[std::min<int>(v, 3)];
        if (!direct) {
            fallback.fillRect(QRect(left + x0, top + y0, x1 - x0, y1 - y0), QColor::fromRgb(colour));
            return;
        }
        for (int y = y0; y < y1; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(top + y)) + left;
            std::fill(line + x0, line + x1, colour);
        }
    };
    const int w = Data.Width(), h = Data.Height();
    // Cells past the end of the buffer (a short image) are empty.
    const size_t stride = size_t(Data.Width());
    auto forEachMarkedCell = [&](auto&& paint) {
        for (int j = 0; j < h && size_t(j) * stride < Cells.size(); ++j) {
            const int y0 = CellTop(j), y1 = CellTop(j + 1);
            const size_t row = size_t(j) * stride;
            for (int k = 0; k < w && row + size_t(k) < Cells.size(); ++k)
                if (uint8_t v = Cells[row + size_t(k)])
                    paint(CellLeft(k), y0, CellLeft(k + 1), y1, v);
        }
    };
    if (w <= W && h <= H) {
        // Every cell is at least a pixel wide and high, and no two share one.
        forEachMarkedCell(fill);
        return;
    }
    // More cells than pixels: each marked cell still takes at least one pixel, and where several
    // share a pixel the highest value shows, so a one-cell flaw on a wide map cannot vanish.
    std::vector<uint8_t> shown(size_t(W) * size_t(H), 0);
    forEachMarkedCell([&](int x0, int y0, int x1, int y1, uint8_t v) {
        x1 = std::max(x1, x0 + 1);
        y1 = std::max(y1, y0 + 1);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                uint8_t& p = shown[size_t(y) * size_t(W) + size_t(x)];
                p = std::max(p, v);
            }
    });
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (uint8_t v = shown[size_t(y) * size_t(W) + size_t(x)])
                fill(x, y, x + 1, y + 1, v);
}

QImage TCscanView::Picture() {
    QImage image(std::max(View.Width(), 1), std::max(View.Height(), 1), QImage::Format_RGB32);
    Draw(image);
    return image;
}

QImage TCscanView::Picture(const QSize& size) {
    const TCscanRect kept = View;
    View = {0, 0, std::max(size.width(), 1), std::max(size.height(), 1)};
    QImage image = Picture();
    View = kept;
    return image;
}
