// The memory map on the device page: the records the detector holds, the tooltip of a block, the
// records of the program chosen in the list underlined, and the map read anew after a removal.
#include "MemoryMapWidget.h"
#include "MessageBoxes.h"
#include "SimChain.h"
#include "Station.h"

#include <QLabel>
#include <QTableWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

TSimChain Walk(TStation& s) {
    return SimWalkChain(s.Device().Memory[1], 0, uint32_t(s.Device().Memory[1].size()));
}

} // namespace

TEST(MemoryMapPage, ShowsTheChainAndUnderlinesTheChosenProgram) {
    TStation s("demo");
    s.Create();
    s.Show();
    TDevicePage& page = *s.Form().ProgramsSheet;
    TMemoryMapWidget& map = *page.MemoryMapView;
    ASSERT_TRUE(map.HasMap());
    TSimChain walk = Walk(s);
    ASSERT_EQ(map.Map().Records.size(), walk.Records.size());
    int64_t dead = 0;
    for (const TSimRecord& r : walk.Records)
        dead += r.Live() ? 0 : r.Length;
    EXPECT_EQ(map.Map().DeadBytes, dead);
    EXPECT_EQ(page.DefragGainLabel->text(), QString::number(dead / 1024.0, 'f', 1));

    // The removed impedance program's record, then the live eddy-current program's: the tooltip
    // gives program, kind, address, length and state.
    map.resize(800, 200);
    const TSimRecord& removed = walk.Records[1];
    QString tip = map.TipAt(map.PointOf(removed.Address + removed.Length / 2));
    EXPECT_TRUE(tip.contains(QString::number(removed.Length))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(qtTrId("IDS_MapStateRemoved"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(qtTrId("IDS_MapKindProgram"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains("v1.00")) << tip.toStdString();
    EXPECT_TRUE(
        map.TipAt(map.PointOf(uint32_t(s.Device().Memory[1].size()) - 1)).contains(qtTrId("IDS_MapTail")));

    // Choosing a program underlines its records, and only those: the same id and version.
    QTableWidget& list = *page.ProgramListView;
    for (int row = 0; row < list.rowCount(); ++row) {
        list.selectRow(row);
        const TMapRecord* chosen = map.Map().RecordAt(
            uint32_t(s.Form().Ctx.Detector.Programs.ProgramView->Records[size_t(row)].Address));
        ASSERT_NE(chosen, nullptr);
        for (const TMapRecord& r : map.Map().Records)
            EXPECT_EQ(map.Highlighted(r), r.ProgramId == chosen->ProgramId && r.Version == chosen->Version)
                << "row " << row << " record @" << r.Address;
    }
}

TEST(MemoryMapPage, RemovalShowsTheProgramsRecordsAsDeadSpace) {
    TStation s("demo");
    s.Create();
    s.Show();
    TDevicePage& page = *s.Form().ProgramsSheet;
    int64_t before = page.MemoryMapView->Map().DeadBytes;
    page.ProgramListView->selectRow(0);
    TMessageBoxes ok;
    page.RemoveProgToolBut->click();
    TSimChain walk = Walk(s);
    int64_t dead = 0;
    for (const TSimRecord& r : walk.Records)
        dead += r.Live() ? 0 : r.Length;
    EXPECT_GT(dead, before);
    EXPECT_EQ(page.MemoryMapView->Map().DeadBytes, dead) << "the map follows the removal";
    EXPECT_EQ(page.DefragGainLabel->text(), QString::number(dead / 1024.0, 'f', 1));
}
