// The device page's program list, figures and gauge, and the language switch over them.
#include "Cp1251.h"
#include "MessageBoxes.h"
#include "Station.h"

#include <QLabel>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Gathers one column's texts top to bottom, so a whole column is compared in one check; it expects
// every row to hold an item in that column.
QStringList Column(QTableWidget* list, int column) {
    QStringList texts;
    for (int r = 0; r < list->rowCount(); ++r)
        texts << list->item(r, column)->text();
    return texts;
}

// Names are stored as CP1251 bytes, so the list order expected below follows those bytes and not
// Unicode order.
std::string Cyr(const char* utf8) {
    return EncodeCp1251(utf8);
}

} // namespace

TEST(ProgramPage, EmptyArchiveGivesNoProgramsAndAFreeMemory) {
    TStation s("system");
    s.Create();
    // The gauge is set to 50 before Show, so the check for 0 below proves Show resets it and does
    // not just leave its starting value.
    s.Form().ProgramsSheet->ProgOccupSpaceGauge->setValue(50);
    s.Show();
    TMainForm& f = s.Form();
    EXPECT_EQ(f.ProgramsSheet->ProgramListView->rowCount(), 0);
    EXPECT_EQ(f.ProgramsSheet->ProgTotalLable->text(), "0");
    EXPECT_EQ(f.ProgramsSheet->ProgOccupSpaceLabel->text(), "0.0");
    EXPECT_EQ(f.ProgramsSheet->ProgFreeSpaceLabel->text(), f.ProgramsSheet->ProgCapacityLabel->text());
    EXPECT_EQ(f.ProgramsSheet->ProgCapacityLabel->text(), "8192.0"); // 8 MiB less the end mark's 4 bytes
    EXPECT_EQ(f.ProgramsSheet->ProgOccupSpaceGauge->value(), 0);
    EXPECT_FALSE(f.ProgramsSheet->RemoveProgToolBut->isEnabled());
}

TEST(ProgramPage, ProgramsAreListedInByteOrderOfTheirRussianNames) {
    TStation s("system");
    s.Create();
    // A memory 1 small enough that the three records fill a share of it no default could pass for.
    s.Device().Settings.FlashSize[1] = 2048;
    s.Device().Memory[1].assign(2048, 0xFF);
    // Capacity becomes 2048 less the 4-byte end mark, which is 2044 bytes; 881 / 2044 is about
    // 43.1%, which gives the gauge value checked at the end.
    s.Device().StoreGeometry();
    InstallPrograms(s.Device(), {
                                    {Cyr("Вихретоковый дефектоскоп"), "Eddy current", 33, 113, 1536},
                                    {"Zeta test", "A test", 40, 5, 1000},
                                    {Cyr("Импедансный дефектоскоп"), "Impedance", 32, 100, 12800},
                                });
    s.Show();
    TMainForm& f = s.Form();
    ASSERT_EQ(f.ProgramsSheet->ProgramListView->rowCount(), 3);
    // Row numbers follow the displayed order, not the order the programs were installed in.
    EXPECT_EQ(Column(f.ProgramsSheet->ProgramListView, 0), QStringList({"1", "2", "3"}));
    // In CP1251 the ASCII "Z" sorts before any Cyrillic letter, and "В" (0xC2) sorts before "И"
    // (0xC8), so "Zeta test" comes first and the impedance program comes last.
    EXPECT_EQ(Column(f.ProgramsSheet->ProgramListView, 1),
              QStringList({"Zeta test", "Вихретоковый дефектоскоп", "Импедансный дефектоскоп"}));
    // Sizes are bytes over 1024 with one decimal: 1000 gives 0.98, shown as 1.0; 1536 gives 1.5;
    // 12800 gives 12.5.
    EXPECT_EQ(Column(f.ProgramsSheet->ProgramListView, 2), QStringList({"1.0", "1.5", "12.5"}));
    // The fourth value of each record is shown divided by 100 with two decimals: 5 gives 0.05 and
    // 113 gives 1.13.
    EXPECT_EQ(Column(f.ProgramsSheet->ProgramListView, 3), QStringList({"0.05", "1.13", "1.00"}));
    EXPECT_EQ(f.ProgramsSheet->ProgramListView->item(0, 4)->text(), "09.06.2008 12:00:00");
    EXPECT_EQ(f.ProgramsSheet->ProgramListView->item(0, 5)->text(), "09.06.2008 00:00:00");
    EXPECT_EQ(f.ProgramsSheet->ProgTotalLable->text(), "3");
    EXPECT_TRUE(f.ProgramsSheet->RemoveProgToolBut->isEnabled());
    EXPECT_EQ(f.ProgramsSheet->ProgOccupSpaceGauge->value(), 43); // 881 bytes of records in 2044
}

TEST(ProgramPage, LanguageSwitchReplacesNamesInPlaceWithoutAskingTheDetector) {
    TStation s("system");
    s.Create();
    InstallPrograms(s.Device(), {{Cyr("Импедансный дефектоскоп"), "Impedance", 32, 100, 1024},
                                 {Cyr("Вихретоковый дефектоскоп"), "Eddy current", 33, 100, 1024}});
    s.Show();
    TMainForm& f = s.Form();
    // The first row's name item is kept, so the check after the switch can show the item was
    // relabelled and not rebuilt.
    QTableWidgetItem* first = f.ProgramsSheet->ProgramListView->item(0, 1);
    f.ProgramsSheet->ProgramListView->selectRow(1);
    // The command log is emptied, so the check after the switch only sees commands the switch
    // itself sent.
    s.Device().CommandLog.clear();

    f.ChangeLangClick(2);
    TStation::Settle();
    // Row 0 is still the eddy-current program, the first by Russian byte order; the name is
    // replaced where it stands and the rows are not sorted again.
    EXPECT_EQ(Column(f.ProgramsSheet->ProgramListView, 1), QStringList({"Eddy current", "Impedance"}));
    EXPECT_EQ(f.ProgramsSheet->ProgramListView->item(0, 1), first) << "rows keep their places";
    // The selection made before the switch stays on row 1.
    EXPECT_EQ(f.ProgramsSheet->ProgramListView->currentRow(), 1);
    EXPECT_EQ(f.ProgramsSheet->ProgramListView->horizontalHeaderItem(2)->text(), "Size, kB");
    EXPECT_TRUE(s.Device().CommandLog.empty());

    f.ChangeLangClick(1);
    TStation::Settle();
    EXPECT_EQ(Column(f.ProgramsSheet->ProgramListView, 1),
              QStringList({"Вихретоковый дефектоскоп", "Импедансный дефектоскоп"}));
    EXPECT_EQ(f.ProgramsSheet->ProgramListView->horizontalHeaderItem(2)->text(), "Размер, кБ");
}

TEST(ProgramPage, DamagedChainIsReportedAndLeavesAnEmptyList) {
    TStation s("system");
    s.Create();
    InstallPrograms(s.Device(), {{"Alpha", "Alpha", 32, 100, 1024}});
    s.Device().CorruptChain();
    // The box catcher is created before Show, because the chain error is reported while the page
    // loads.
    TMessageBoxes boxes;
    s.Show();
    TMainForm& f = s.Form();
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].contains("цепочка записей")) << boxes.Texts[0].toStdString();
    EXPECT_EQ(f.ProgramsSheet->ProgramListView->rowCount(), 0);
    // All four figures are blank, not zero, when the list could not be read.
    for (QLabel* figure : {f.ProgramsSheet->ProgTotalLable, f.ProgramsSheet->ProgCapacityLabel,
                           f.ProgramsSheet->ProgOccupSpaceLabel, f.ProgramsSheet->ProgFreeSpaceLabel})
        EXPECT_EQ(figure->text(), "") << "no list, no figures: " << figure->objectName().toStdString();
    EXPECT_FALSE(f.ProgramsSheet->RemoveProgToolBut->isEnabled());
}

TEST(ProgramPage, ResultsPanelFollowsTheActiveResultsPageAndPrintingStaysOffWithoutRows) {
    TStation s("system");
    s.Start();
    TMainForm& f = s.Form();
    // The eddy-current page is visited again after the device page, so the panel must move back
    // onto it.
    for (QWidget* page : std::initializer_list<QWidget*>{f.EddyCurrentSheet, f.ImpedanceSheet,
                                                         f.ProgramsSheet, f.EddyCurrentSheet}) {
        SCOPED_TRACE(page->objectName().toStdString());
        f.ProgramPages->setCurrentWidget(page);
        // The device page does not get the results panel, so its parent is only checked on the
        // results pages.
        if (page != f.ProgramsSheet) {
            EXPECT_EQ(f.Panel3->parentWidget(), page);
        }
        // Start does not synchronise, so no page has rows and both print buttons stay off on every
        // page.
        EXPECT_FALSE(f.PrintPreviewToolBut->isEnabled());
        EXPECT_FALSE(f.PrintToolBut->isEnabled());
    }
    EXPECT_EQ(f.ImpedanceSheet->property("Tag").toInt(), 100);
    EXPECT_EQ(f.EddyCurrentSheet->property("Tag").toInt(), 101);
}
