// The production page's log: every identity write adds its row, one the detector did not take
// included, and the register's page appears once a detector has been seen.
#include "FleetPage.h"
#include "FleetRegister.h"
#include "MessageBoxes.h"
#include "Station.h"

#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

QString Cell(QTableWidget* grid, int row, int column) {
    QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

TEST(ProductionLog, AnIdentityWriteAddsOneRowAndOneTheDetectorRefusedAddsAFailedRow) {
    TStation s;
    s.SetIni("Misc/factory", "qrsxt");
    s.Start();
    TMainForm& f = s.Form();
    QTableWidget* grid = f.DeveloperSheet->ProductionLogGrid;
    ASSERT_EQ(grid->rowCount(), 0);

    f.DeveloperSheet->DeviceSNEdit->setText("123");
    f.DeveloperSheet->UpdateSNBut->click();
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(Cell(grid, 0, 1), "00123");
    EXPECT_EQ(Cell(grid, 0, 2), "identity");
    EXPECT_EQ(Cell(grid, 0, 4), "успешно");

    // The write command times out: the detector keeps its record, and the log says so.
    s.Device().Faults.push_back({TSimFaultKind::Timeout, s.Device().TransferCount() + 1});
    f.DeveloperSheet->DeviceSNEdit->setText("555");
    TMessageBoxes boxes;
    f.DeveloperSheet->UpdateSNBut->click();
    ASSERT_EQ(boxes.Texts.size(), 1);
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(Cell(grid, 0, 1), "00555") << "the newest row first";
    EXPECT_EQ(Cell(grid, 0, 4), "ошибка");
    EXPECT_TRUE(Cell(grid, 0, 5).contains("Ошибка обмена с прибором")) << Cell(grid, 0, 5).toStdString();

    // The database holds the same two rows, as any workstation reads them.
    TFleetRegister reg(f.Results->Session.Database()->Connection());
    std::vector<TProductionRow> rows = reg.Production({});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].Succeeded);
    EXPECT_EQ(rows[0].Serial, 123);
    EXPECT_FALSE(rows[1].Succeeded);
    EXPECT_EQ(rows[1].Serial, 555);
    EXPECT_FALSE(rows[1].Error.isEmpty());
}

TEST(ProductionLog, TheDetectorsPageAppearsWithTheFirstDetectorSeen) {
    TStation s;
    s.Create();
    TMainForm& f = s.Form();
    EXPECT_FALSE(f.TabShown(f.Fleet->Page)) << "an empty register has no page";
    s.Show();
    ASSERT_TRUE(f.TabShown(f.Fleet->Page));
    QTableView* grid = f.Fleet->Page->DetectorGrid;
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), "00042");
    f.Fleet->Page->FilterEdit->setText("no such detector");
    EXPECT_EQ(grid->model()->rowCount(), 0);
    f.Fleet->Page->FilterEdit->clear();
    EXPECT_EQ(grid->model()->rowCount(), 1);
}
