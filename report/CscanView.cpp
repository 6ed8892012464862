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

QString TCscanView::Caption(int cells, int step) {
    // A map with a negative size has no cells, and so no extent either.
    return QString::number(int64_t(std::max(cells, 0)) * std::max(step, 0)) + Tr("IDS_Units_mm");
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
    if (Cells.empty())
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
    const int w = Data.Width(), h = Data.Height();
    // Cells past the end of the buffer (a short image) are empty.
    const size_t stride = size_t(Data.Width());
    for (int j = 0; j < h && size_t(j) * stride < Cells.size(); ++j) {
        const int y0 = CellTop(j), y1 = CellTop(j + 1);
        const size_t row = size_t(j) * stride;
        for (int k = 0; k < w && row + size_t(k) < Cells.size(); ++k) {
            uint8_t v = Cells[row + size_t(k)];
            if (v == 0)
                continue;
            const int x0 = CellLeft(k), x1 = CellLeft(k + 1);
            if (x1 <= x0 || y1 <= y0)
                continue;
            const QRgb colour = colours[std::min<int>(v, 3)];
            if (!direct) {
                fallback.fillRect(QRect(left + x0, top + y0, x1 - x0, y1 - y0), QColor::fromRgb(colour));
                continue;
            }
            for (int y = y0; y < y1; ++y) {
                QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(top + y)) + left;
                std::fill(line + x0, line + x1, colour);
            }
        }
    }
}

QImage TCscanView::Picture() {
    QImage image(std::max(View.Width(), 1), std::max(View.Height(), 1), QImage::Format_RGB32);
    Draw(image);
    return image;
}
