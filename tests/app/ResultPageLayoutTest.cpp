// The results page as the window lays it out: grid and C-scan share the page through a splitter
// whose sizes the settings file keeps, both grow with the window, and the pointer over the C-scan
// names its cell in the status bar.
#include "CscanImage.h"
#include "Language.h"
#include "MessageBoxes.h"
#include "Station.h"

#include <QMouseEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class ResultPageLayout : public ::testing::Test {
protected:
    ResultPageLayout() : S("demo") {}

    TMainForm& F() { return S.Form(); }
    TResultPanel& P() { return *F().Panel3; }
    void StartOnResults() {
        S.Start();
        F().ProgramPages->setCurrentWidget(F().ImpedanceSheet);
        TStation::Settle();
    }
    void Sync() {
        TMessageBoxes boxes;
        F().SyncToolBut->click();
        TStation::Settle();
    }
    void ResizeWindow(QSize size) {
        F().resize(size);
        TStation::Settle();
    }

    TStation S;
};

} // namespace

TEST_F(ResultPageLayout, AWiderAndTallerWindowGrowsTheGridAndThePicture) {
    StartOnResults();
    ResizeWindow({1000, 700});
    const QSize grid = P().DBGrid1->size();
    const QRect map = P().CscanImage->Plot().Map();
    ResizeWindow({1600, 1000});
    EXPECT_GT(P().DBGrid1->width(), grid.width());
    EXPECT_GT(P().DBGrid1->height(), grid.height());
    EXPECT_GT(P().CscanImage->Plot().Map().width(), map.width());
    EXPECT_GT(P().CscanImage->Plot().Map().height(), map.height());
    // The picture the protocol copies keeps its size.
    EXPECT_EQ(P().CscanImage->Picture().size(), QSize(305, 305));
}

// Under the pointer: the cell's column and row (counted from 1), its place in millimetres and
// its value, in the status bar; nothing once the pointer leaves the map.
TEST_F(ResultPageLayout, ThePointerOverTheCscanNamesItsCellInTheStatusBar) {
    S.SetIni("Misc/Language", 2);
    StartOnResults();
    Sync();
    ResizeWindow({1200, 800});
    const TResultRow* row = nullptr;
    // A row whose map holds both an empty and a marked cell.
    std::vector<TResultRow> stored = F().Results->Session.ProgramTable(0)->Rows(true);
    int shown = -1;
    for (size_t i = 0; i < stored.size() && shown < 0; ++i)
        if (stored[i].Image.contains(char(0)) && stored[i].Image.contains(char(2)) && stored[i].Step > 1)
            shown = int(i);
    ASSERT_GE(shown, 0);
    P().SelectSeq(stored[size_t(shown)].Seq);
    P().ShowCurrentCscan();
    row = &stored[size_t(shown)];
    TCscanImage* image = P().CscanImage;
    const TCscanPlot plot = image->Plot();
    const QRect map = plot.Map();
    ASSERT_GT(map.width(), row->Width) << "cells of more than a pixel, for a point inside one";
    ASSERT_NEAR(double(map.width()) / map.height(), double(row->Width) / row->Height, 0.02)
        << "the part's proportions";
    auto cellCentre = [&](int k, int j) {
        return QPoint(map.left() + (map.width() * k / row->Width + map.width() * (k + 1) / row->Width) / 2,
                      map.top() +
                          (map.height() * j / row->Height + map.height() * (j + 1) / row->Height) / 2);
    };
    auto move = [&](QPoint at) {
        QMouseEvent event(QEvent::MouseMove, at, image->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(image, &event);
    };
    // The first marked cell of value 2 and the last cell of the map.
    const int marked = int(row->Image.indexOf(char(2)));
    struct TCase {
        int K, J;
    } cases[] = {{marked % row->Width, marked / row->Width}, {row->Width - 1, row->Height - 1}, {0, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.K) + "," + std::to_string(c.J));
        move(cellCentre(c.K, c.J));
        const int value = uint8_t(row->Image[c.J * row->Width + c.K]);
        const QString expected = QString("Column %1, row %2: x %3–%4 mm, y %5–%6 mm; value %7")
                                     .arg(c.K + 1)
                                     .arg(c.J + 1)
                                     .arg(c.K * row->Step)
                                     .arg((c.K + 1) * row->Step)
                                     .arg(c.J * row->Step)
                                     .arg((c.J + 1) * row->Step)
                                     .arg(value);
        EXPECT_EQ(F().statusBar()->currentMessage().toStdString(), expected.toStdString());
    }
    // Off the map (on the key) and out of the widget, the readout goes.
    move(QPoint(map.left(), plot.Key().center().y()));
    EXPECT_EQ(F().statusBar()->currentMessage(), "");
    move(cellCentre(0, 0));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(image, &leave);
    EXPECT_EQ(F().statusBar()->currentMessage(), "");
}

TEST_F(ResultPageLayout, TheSplitterSizesSurviveARestart) {
    // At the place the window opens on the test screen, so a restart opens it there again.
    StartOnResults();
    QList<int> sizes = P().Splitter->sizes();
    ASSERT_EQ(sizes.size(), 2);
    const int total = sizes[0] + sizes[1];
    P().Splitter->setSizes({total - 350, 350});
    TStation::Settle();
    const QList<int> chosen = P().Splitter->sizes();
    ASSERT_NE(chosen, sizes);
    const QRect place = F().geometry();
    S.Stop();
    EXPECT_EQ(S.Ini("ResultsPage/Splitter").toStringList(),
              QStringList({QString::number(chosen[0]), QString::number(chosen[1])}));

    StartOnResults();
    ASSERT_EQ(F().geometry().size(), place.size());
    EXPECT_EQ(P().Splitter->sizes(), chosen);
    S.Stop();

    // Values that are no sizes leave the splitter as a first start has it.
    S.SetIni("ResultsPage/Splitter", QStringList());
    StartOnResults();
    const QList<int> first = P().Splitter->sizes();
    S.Stop();
    for (const char* damaged : {"abc, 300", "700, 0", "-200, 900", "400", "300, 300, 300"}) {
        SCOPED_TRACE(damaged);
        S.SetIni("ResultsPage/Splitter", QString(damaged).split(", "));
        StartOnResults();
        EXPECT_EQ(P().Splitter->sizes(), first);
        S.Stop();
    }
}
