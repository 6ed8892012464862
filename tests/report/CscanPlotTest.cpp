// The C-scan laid out for the screen: square cells whatever the area, the pointer's cell the one
// the painter filled at that pixel, ruler ticks that do not crowd.
#include "CscanPlot.h"

#include <QGuiApplication>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

TCscanPlot MakePlot() {
    TCscanPlotTexts texts;
    texts.Unit = "mm";
    texts.Key[0] = "0 - empty";
    texts.Key[1] = "1 - mark";
    texts.Key[2] = "2 - mark";
    texts.Key[3] = "3+ - other";
    return TCscanPlot(QGuiApplication::font(), texts);
}

} // namespace

TEST(CscanPlot, TheMapKeepsThePartsProportionsAndStaysInsideItsArea) {
    struct TCase {
        QRect Area;
        int Width, Height;
    } cases[] = {
        {{0, 0, 400, 400}, 48, 32}, {{0, 0, 1200, 300}, 48, 32}, {{10, 20, 300, 900}, 20, 10},
        {{0, 0, 500, 500}, 1, 200}, {{0, 0, 500, 500}, 200, 1},  {{0, 0, 300, 300}, 2000, 1000},
        {{0, 0, 640, 480}, 1, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height) + " in " +
                     std::to_string(c.Area.width()) + "x" + std::to_string(c.Area.height()));
        TCscanPlot plot = MakePlot();
        plot.Place(c.Area, c.Width, c.Height, 2);
        const QRect map = plot.Map();
        EXPECT_TRUE(c.Area.contains(map));
        EXPECT_TRUE(c.Area.contains(plot.Key()));
        EXPECT_FALSE(map.intersects(plot.Key()));
        // Square cells: width over height as cells across over cells down, within a pixel's rounding.
        const double cells = double(c.Width) / c.Height;
        EXPECT_NEAR(double(map.width()) / map.height(), cells,
                    cells / std::min(map.width(), map.height()) + 1e-9);
        // And the map as large as that allows: it touches its room's side on one axis.
        EXPECT_TRUE(map.right() >= c.Area.right() - 60 || map.bottom() >= plot.Key().top() - 30);
    }
}

// Each pixel of the map names the cell the painter filled there, so the readout never names a
// neighbour of the cell the user points at.
TEST(CscanPlot, ThePointersCellIsTheCellPaintedUnderIt) {
    struct TCase {
        int Width, Height;
        QSize Area;
    } cases[] = {{20, 10, {420, 300}}, {48, 32, {777, 555}}, {7, 3, {300, 300}}, {600, 5, {400, 300}}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height));
        TCscanPlot plot = MakePlot();
        plot.Place(QRect(QPoint(5, 7), c.Area), c.Width, c.Height, 3);
        const QRect map = plot.Map();
        TCscanView view;
        view.Load(c.Width, c.Height, 3, {}, map.width(), map.height());
        for (int x = map.left(); x <= map.right(); ++x)
            for (int y = map.top(); y <= map.bottom(); y += 7) {
                int k = -1, j = -1;
                ASSERT_TRUE(plot.CellAt(QPoint(x, y), k, j));
                const int px = x - map.left(), py = y - map.top();
                ASSERT_LE(view.CellLeft(k), px);
                ASSERT_GT(std::max(view.CellLeft(k + 1), view.CellLeft(k) + 1), px) << k;
                ASSERT_LE(view.CellTop(j), py);
                ASSERT_GT(std::max(view.CellTop(j + 1), view.CellTop(j) + 1), py) << j;
                ASSERT_LT(k, c.Width);
                ASSERT_LT(j, c.Height);
            }
        int k = 0, j = 0;
        for (QPoint outside : {map.topLeft() - QPoint(1, 0), map.topLeft() - QPoint(0, 1),
                               map.bottomRight() + QPoint(1, 0), map.bottomRight() + QPoint(0, 1)})
            EXPECT_FALSE(plot.CellAt(outside, k, j));
    }
    TCscanPlot empty = MakePlot();
    empty.Place(QRect(0, 0, 300, 300), 0, 0, 0);
    int k = 0, j = 0;
    EXPECT_FALSE(empty.CellAt(empty.Map().center(), k, j)) << "no cells, nothing to name";
}

TEST(CscanPlot, RulerTicksAreRoundAndDoNotCrowd) {
    struct TCase {
        int64_t Extent;
        int Pixels, Label;
        int64_t Step;
    } cases[] = {
        {96, 400, 20, 10},                                          // 4.2 px/mm: 26 px wanted, 10 mm gives 42
        {96, 4000, 20, 1},                                          // room for every millimetre
        {40, 300, 20, 5},                                           // 7.5 px/mm
        {3, 300, 20, 1},                                            // never finer than a millimetre
        {70000, 300, 40, 20000}, {0, 300, 20, 0},                   // no extent, no ticks
        {40, 0, 20, 0},          {2000000000, 1000, 30, 100000000}, // no overflow on huge extents
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TCscanPlot::TickStep(c.Extent, c.Pixels, c.Label), c.Step)
            << c.Extent << " over " << c.Pixels;
}

TEST(CscanPlot, PaintsTheViewsCellsOnTheMap) {
    TCscanPlot plot = MakePlot();
    QImage image(500, 400, QImage::Format_RGB32);
    image.fill(Qt::blue);
    plot.Place(image.rect(), 2, 1, 5);
    TCscanView view;
    view.Load(2, 1, 5, QByteArray("\x02\x01", 2));
    QPainter p(&image);
    plot.Paint(p, view);
    p.end();
    const QRect map = plot.Map();
    EXPECT_EQ(image.pixelColor(map.left() + map.width() / 4, map.center().y()), TCscanView::CellColour(2));
    EXPECT_EQ(image.pixelColor(map.left() + 3 * map.width() / 4, map.center().y()),
              TCscanView::CellColour(1));
    // The view still draws its 305-pixel picture for the protocol.
    EXPECT_EQ(view.Picture().size(), QSize(305, 305));
}
