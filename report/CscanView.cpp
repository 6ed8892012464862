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
    Setup({0, 0, pictureWidth, pictureHeight}, {0, 0, width, height});
    // A negative step is no pitch at all; larger ones keep their low 16 bits, as the field holds.
    Step = step < 0 ? 0 : uint16_t(step);
    size_t n = std::min(Cells.size(), size_t(image.size()));
    std::copy(image.constData(), image.constData() + n, reinterpret_cast<char*>(Cells.data()));
}

// Integer arithmetic throughout, so that neighbouring cells share their edge pixel row or column
// and marked cells meet without gaps. 64-bit products: huge pictures or maps must not overflow.
int TCscanView::CellLeft(int16_t k) const {
    int64_t cells = Data.Width();
    return cells == 0 ? 0 : int(int64_t(View.Width()) * k / cells);
}

int TCscanView::CellTop(int16_t j) const {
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

    if (Cells.empty())
        return;
    // Maps wider or taller than a signed 16-bit column index are cut there.
    const int w = int(std::min<int64_t>(Data.Width(), 32767)), h = int(std::min<int64_t>(Data.Height(), 32767));
    const int64_t stride = Data.Width();
    for (int j = 0; j < h; ++j) {
        const int y0 = CellTop(int16_t(j)), y1 = CellTop(int16_t(j + 1));
        for (int k = 0; k < w; ++k) {
            uint8_t v = Cells[size_t(j * stride + k)];
            if (v == 0)
                continue;
            const int x0 = CellLeft(int16_t(k)), x1 = CellLeft(int16_t(k + 1));
            if (x1 > x0 && y1 > y0)
                p.fillRect(QRect(left + x0, top + y0, x1 - x0, y1 - y0), CellColour(v));
        }
    }
}

QImage TCscanView::Picture() {
    QImage image(std::max(View.Width(), 1), std::max(View.Height(), 1), QImage::Format_RGB32);
    Draw(image);
    return image;
}
