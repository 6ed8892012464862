// The C-scan picture pixel for pixel: grid, cell bounds, colours, and rows whose stored sizes and
// cells do not agree.
#include "CscanView.h"
#include "Language.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const QRgb White = qRgb(255, 255, 255), Grid = qRgb(240, 240, 240), Silver = qRgb(192, 192, 192),
           Black = qRgb(0, 0, 0);

QImage Draw(int width, int height, int step, const QByteArray& cells, TCscanView* keep = nullptr) {
    TCscanView local;
    TCscanView& view = keep ? *keep : local;
    view.Load(width, height, step, cells);
    return view.Picture();
}

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// Lengths of the runs of equal colour along a column (vertical) or a row of the picture.
std::vector<std::pair<QRgb, int>> Runs(const QImage& image, int at, bool vertical) {
    std::vector<std::pair<QRgb, int>> runs;
    int n = vertical ? image.height() : image.width();
    for (int i = 0; i < n; ++i) {
        QRgb c = vertical ? image.pixel(at, i) : image.pixel(i, at);
        if (runs.empty() || runs.back().first != c)
            runs.push_back({c, 0});
        ++runs.back().second;
    }
    return runs;
}

// True when the picture shows nothing but the white background and the grid of tenths.
bool OnlyBackgroundAndGrid(const QImage& image) {
    const int n = TCscanView::PictureSize;
    std::vector<bool> gridX(n), gridY(n);
    for (int i = 0; i <= 10; ++i) {
        gridX[size_t((n - 1) * i / 10)] = true;
        gridY[size_t((n - 1) * i / 10)] = true;
    }
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (image.pixel(x, y) != (gridX[size_t(x)] || gridY[size_t(y)] ? Grid : White))
                return false;
    return true;
}

} // namespace

TEST(CscanView, MapsAreStretchedOverThePictureWithoutGapsAndKeepTheirColours) {
    struct TCase {
        const char* Name;
        int Width, Height;
        QByteArray Cells;
        // Pixels that must have a colour.
        std::vector<std::tuple<int, int, QRgb>> Pixels;
    };
    QByteArray rows20x10, columns20x10;
    for (int j = 0; j < 10; ++j)
        for (int k = 0; k < 20; ++k) {
            rows20x10.append(char(j % 2 + 1));
            columns20x10.append(char(k % 2 + 1));
        }
    const std::vector<TCase> cases = {
        {"1x1 black covers the grid", 1, 1, Bytes({2}), {{0, 0, Black}, {30, 30, Black}, {304, 304, Black}}},
        {"1x1 silver", 1, 1, Bytes({1}), {{0, 0, Silver}, {152, 152, Silver}, {304, 304, Silver}}},
        // Column k covers 305k/2 .. 305(k+1)/2 - 1: 0..151 and 152..304.
        {"2x1 halves",
         2,
         1,
         Bytes({2, 0}),
         {{151, 100, Black}, {160, 100, White}, {152, 0, Grid}, {304, 100, Grid}}},
        {"value above 2",
         1,
         2,
         Bytes({3, 1}),
         {{10, 10, TCscanView::CellColour(3).rgb()},
          {10, 151, TCscanView::CellColour(3).rgb()},
          {10, 152, Silver}}},
        {"short image leaves the rest empty",
         2,
         2,
         Bytes({2}),
         {{151, 151, Black}, {200, 100, White}, {100, 200, White}, {200, 200, White}}},
        {"long image is cut", 1, 1, Bytes({0, 2, 2, 2}), {{1, 1, White}, {0, 0, Grid}}},
        {"rows of 20x10",
         20,
         10,
         rows20x10,
         {{0, 0, Silver}, {304, 29, Silver}, {304, 30, Black}, {0, 304, Black}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QImage image = Draw(c.Width, c.Height, 1, c.Cells);
        ASSERT_EQ(image.size(), QSize(305, 305));
        for (auto [x, y, colour] : c.Pixels)
            EXPECT_EQ(image.pixel(x, y), colour) << "at " << x << "," << y;
    }
    EXPECT_NE(TCscanView::CellColour(3), TCscanView::CellColour(1));
    EXPECT_NE(TCscanView::CellColour(3), TCscanView::CellColour(2));
    EXPECT_EQ(TCscanView::CellColour(255), TCscanView::CellColour(3));

    // Every row band 30 or 31 pixels high, every column band 15 or 16 wide, alternating, no white
    // or grid pixel between them.
    for (auto [cells, vertical, count, small] :
         {std::tuple{rows20x10, true, 10, 30}, std::tuple{columns20x10, false, 20, 15}}) {
        SCOPED_TRACE(vertical ? "rows" : "columns");
        QImage image = Draw(20, 10, 2, cells);
        for (int at : {0, 30, 150, 304}) {
            auto runs = Runs(image, at, vertical);
            ASSERT_EQ(runs.size(), size_t(count));
            int total = 0;
            for (size_t i = 0; i < runs.size(); ++i) {
                EXPECT_EQ(runs[i].first, i % 2 ? Black : Silver);
                EXPECT_TRUE(runs[i].second == small || runs[i].second == small + 1) << runs[i].second;
                total += runs[i].second;
            }
            EXPECT_EQ(total, 305);
        }
    }
}

TEST(CscanView, EmptyAndImpossibleSizesShowTheGridOnly) {
    struct TCase {
        int Width, Height, Step;
        const char* CaptX;
        const char* CaptY;
    };
    const TCase cases[] = {{1, 1, 1, "1 mm", "1 mm"}, // an empty cell: the grid shows through
                           {0, 0, 5, "0 mm", "0 mm"},
                           {0, 7, 2, "0 mm", "14 mm"},
                           {-3, 4, 2, "0 mm", "8 mm"},
                           {3, 3, -2, "0 mm", "0 mm"}};
    TLanguage language;
    language.Apply(TLanguage::English);
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height));
        TCscanView view;
        // Marked cells where there can be none; an empty one where the map is sound.
        QByteArray cells(64, c.Width > 0 && c.Height > 0 ? 0 : 2);
        QImage image = Draw(c.Width, c.Height, c.Step, cells, &view);
        EXPECT_TRUE(OnlyBackgroundAndGrid(image));
        EXPECT_EQ(view.CaptX().toStdString(), c.CaptX);
        EXPECT_EQ(view.CaptY().toStdString(), c.CaptY);
        if (c.Width <= 0 || c.Height <= 0) {
            EXPECT_TRUE(view.Pixels().empty());
        }
    }
}

TEST(CscanView, SizesFromADamagedRowHoldOnlyTheCellsTheImageHas) {
    TCscanView view;
    QImage image = Draw(100000, 100000, 1, QByteArray(64, 2), &view);
    EXPECT_EQ(view.Pixels().size(), 64u);
    // 64 cells of a row 100000 wide share the first pixel, which shows them; nothing else does.
    EXPECT_EQ(image.pixel(0, 0), Black);
    image.setPixel(0, 0, Grid);
    EXPECT_TRUE(OnlyBackgroundAndGrid(image));
    Draw(100000, 2, 1, QByteArray(200000, 2), &view);
    EXPECT_EQ(view.Pixels().size(), 200000u);
    EXPECT_EQ(Draw(100000, 2, 1, QByteArray(200000, 2)).pixel(152, 200), Black);
}

// More cells than pixels: a cell may get less than a pixel of its own, but every marked one shows,
// and the highest value of the cells sharing a pixel is the one seen.
TEST(CscanView, MapsWiderOrTallerThanThePictureNeverLoseAMarkedCell) {
    const int n = TCscanView::PictureSize;
    auto map = [](int width, int height, std::initializer_list<std::tuple<int, int, int>> marked) {
        QByteArray cells(width * height, 0);
        for (auto [k, j, v] : marked)
            cells[j * width + k] = char(v);
        return cells;
    };
    // Columns 400 and 401 of 600 both start at pixel 203 (305 x 400 / 600, 305 x 401 / 600), so does
    // row 400 of 600; column 400 alone spans no pixel at all.
    struct TCase {
        const char* What;
        int Width, Height;
        QByteArray Cells;
        int X, Y;
        QRgb Want;
    };
    const TCase cases[] = {
        {"a one-cell flaw on a square map", 600, 600, map(600, 600, {{400, 400, 2}}), 203, 203, Black},
        {"on a wide strip", 600, 10, map(600, 10, {{400, 5, 1}}), 203, 152 + 10, Silver},
        {"on a tall strip", 10, 600, map(10, 600, {{5, 400, 2}}), 152 + 10, 203, Black},
        {"the higher of two neighbours, painted first", 600, 1, map(600, 1, {{400, 0, 2}, {401, 0, 1}}), 203,
         100, Black},
        {"the higher of two neighbours, painted last", 600, 1, map(600, 1, {{400, 0, 1}, {401, 0, 2}}), 203,
         100, Black},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        QImage image = Draw(c.Width, c.Height, 1, c.Cells);
        EXPECT_EQ(image.pixel(c.X, c.Y), c.Want);
        // The mark is one pixel column or row thin across the map, and nothing else is painted.
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                if (image.pixel(x, y) == c.Want && x != c.X && y != c.Y)
                    FAIL() << x << "," << y;
    }

    // 610 alternating columns, two to a pixel: every pixel column holds a marked cell, so the map
    // is dark all across, whichever of the two is marked.
    for (int first : {0, 1}) {
        QByteArray stripes(610 * 4, 0);
        for (int j = 0; j < 4; ++j)
            for (int k = first; k < 610; k += 2)
                stripes[j * 610 + k] = 2;
        QImage image = Draw(610, 4, 1, stripes);
        for (int x = 0; x < n; ++x)
            ASSERT_EQ(image.pixel(x, 40), Black) << "column " << x << ", marks from " << first;
    }
}

TEST(CscanView, CaptionsGiveTheSizeInMillimetresInTheActiveLanguage) {
    TLanguage language;
    TCscanView view;
    for (auto [lang, x, y] : {std::tuple{TLanguage::Russian, "40 мм", "20 мм"},
                              std::tuple{TLanguage::English, "40 mm", "20 mm"}}) {
        language.Apply(lang);
        Draw(20, 10, 2, QByteArray(200, 1), &view);
        EXPECT_EQ(view.CaptX().toStdString(), x);
        EXPECT_EQ(view.CaptY().toStdString(), y);
    }
    // The step keeps its low 16 bits, as the view stores it.
    Draw(2, 1, 65536 + 3, {}, &view);
    EXPECT_EQ(view.CaptX().toStdString(), "6 mm");
}

TEST(CscanView, CellBoundsUseWholeNumberDivision) {
    TCscanView view;
    view.Setup({0, 0, 305, 305}, {0, 0, 20, 10});
    EXPECT_EQ(view.Pixels().size(), 200u);
    // 305 k / 20 and 305 j / 10, remainder dropped.
    const int lefts[][2] = {{0, 0}, {1, 15}, {2, 30}, {3, 45}, {4, 61}, {19, 289}, {20, 305}};
    for (auto [k, x] : lefts)
        EXPECT_EQ(view.CellLeft(k), x) << k;
    const int tops[][2] = {{1, 30}, {2, 61}, {9, 274}, {10, 305}};
    for (auto [j, y] : tops)
        EXPECT_EQ(view.CellTop(j), y) << j;
    // A picture painted into a larger image stays inside its view rectangle.
    TCscanView offset;
    offset.Setup({10, 20, 110, 70}, {0, 0, 1, 1});
    offset.Pixels()[0] = 2;
    QImage image(130, 90, QImage::Format_RGB32);
    image.fill(Qt::red);
    offset.Draw(image);
    EXPECT_EQ(image.pixel(10, 20), Black);
    EXPECT_EQ(image.pixel(109, 69), Black);
    EXPECT_EQ(image.pixel(110, 69), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(109, 70), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(9, 20), qRgb(255, 0, 0));

    // Images of other formats get the same pixels.
    QByteArray cells;
    for (int i = 0; i < 200; ++i)
        cells.append(char(i % 4));
    TCscanView view24;
    view24.Load(20, 10, 1, cells);
    QImage rgb888(305, 305, QImage::Format_RGB888);
    view24.Draw(rgb888);
    EXPECT_TRUE(rgb888.convertToFormat(QImage::Format_RGB32) == view24.Picture());
}
