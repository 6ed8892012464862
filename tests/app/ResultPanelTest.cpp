// The result panel over tables the synchronisation filled: columns and titles, whole-row
// selection without cell editing, the conclusion saved when the row changes, deletion only after
// confirmation, and binding another table.
#include "ResultPanel.h"
#include "ArchiveSync.h"
#include "CscanImage.h"
#include "FlawRecord.h"
#include "Language.h"
#include "MessageBoxes.h"
#include "RamFlash.h"
#include "SimFlawRecords.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ResultPanel : public ::testing::Test {
protected:
    void SetUp() override {
        // The panel was made in Russian; the switch reaches it as a language change.
        Language.Apply(TLanguage::English);
        QCoreApplication::sendPostedEvents();
        TResultsOptions o;
        o.DatabaseName = TResultsDatabase::DefaultFile(Dir.path());
        // Short, for the tests where another program holds the file.
        o.BusyTimeoutMs = 50;
        Db = std::make_unique<TResultsDatabase>(o);
        ASSERT_TRUE(Db->Open());
        Fill(Db->OpenTable("Impedance2"), 32, 4);
        Fill(Db->OpenTable("EddyCurrent2"), 33, 2);
        Panel.resize(TResultPanel::GridWidth, 400);
        Panel.show();
    }

    static void Fill(TResultsTable& table, uint16_t programId, int count) {
        TRAMFlash image;
        TSimBytes chain = SimInspectionChain(SimGeneratedInspections(programId, count));
        image.Image.assign(chain.begin(), chain.end());
        image.Image.insert(image.Image.end(), 4, 0xFF);
        TArchive store(0, int32_t(image.Image.size()), image);
        store.Load();
        SyncArchiveTable(table, store, DecodeFlawRecord, 42);
    }

    QString Cell(int row, int column) const {
        return Panel.DBGrid1->model()->index(row, column).data().toString();
    }

    void SelectRow(int row) { Panel.DBGrid1->setCurrentIndex(Panel.DBGrid1->model()->index(row, 1)); }

    // A click on the middle of a column's title, as the user sorts.
    void ClickHeader(int column) {
        QHeaderView* header = Panel.DBGrid1->horizontalHeader();
        QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                  header->height() / 2);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, header->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(header->viewport(), &event);
        }
    }

    QStringList Names() const {
        QStringList names;
        for (int r = 0; r < Panel.RowCount(); ++r)
            names << Cell(r, 1);
        return names;
    }

    void PressDelete() {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(Panel.DBGrid1, &press);
    }

    TLanguage Language;
    QTemporaryDir Dir;
    std::unique_ptr<TResultsDatabase> Db;
    TResultPanel Panel;
};

} // namespace

TEST_F(ResultPanel, ShowsTheSixColumnsOfTheBoundTable) {
    EXPECT_EQ(Panel.RowCount(), 0);
    EXPECT_EQ(Panel.DBGrid1->objectName(), "DBGrid1");
    EXPECT_EQ(Panel.DBMemo1->objectName(), "DBMemo1");
    Panel.Bind(Db->Table("Impedance2"));
    EXPECT_EQ(Panel.RowCount(), 4);
    QAbstractItemModel* m = Panel.DBGrid1->model();
    QStringList titles;
    for (int c = 0; c < m->columnCount(); ++c)
        titles << m->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, QStringList({"#", "Name", "Device SN", "Probe", "Slider", "Control date"}));
    // The set widths are the least; no title is cut, with its sort mark, in either language.
    const int widths[] = {34, 170, -1, 93, 51, 145};
    for (int language : {TLanguage::English, TLanguage::Russian}) {
        Language.Apply(language);
        QCoreApplication::sendPostedEvents();
        QHeaderView* header = Panel.DBGrid1->horizontalHeader();
        for (int c = 0; c < 6; ++c) {
            EXPECT_GE(Panel.DBGrid1->columnWidth(c), widths[c]) << c;
            EXPECT_GE(Panel.DBGrid1->columnWidth(c), header->sectionSizeHint(c))
                << language << " " << m->headerData(c, Qt::Horizontal).toString().toStdString();
        }
    }
    Language.Apply(TLanguage::English);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(Cell(0, 0), "1");
    EXPECT_EQ(Cell(0, 1), "Обшивка крыла, панель 1");
    EXPECT_EQ(Cell(0, 2), "00042");
    EXPECT_EQ(Cell(0, 3), "ИП-12, 01200");
    EXPECT_EQ(Cell(0, 4), "00003");
    EXPECT_EQ(Cell(0, 5).size(), 19);
    EXPECT_EQ(Panel.DBGrid1->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(Panel.DBGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_EQ(Panel.CurrentRow()->Number, "1");
    EXPECT_EQ(Panel.CurrentImage().size(), 48 * 32);
    EXPECT_EQ(Panel.ConclusionBox->title(), "Conclusion");

    Panel.Bind(Db->Table("EddyCurrent2"));
    EXPECT_EQ(Panel.RowCount(), 2);
    EXPECT_EQ(Cell(1, 1), "Диск, ступица 2");
    Panel.Bind(nullptr);
    EXPECT_EQ(Panel.RowCount(), 0);
    EXPECT_EQ(Panel.CurrentRow(), nullptr);
}

TEST_F(ResultPanel, ConclusionIsSavedWhenTheRowChangesAndOnSave) {
    Panel.Bind(Db->Table("Impedance2"));
    int moved = 0;
    QObject::connect(&Panel, &TResultPanel::CurrentRowChanged, [&] { ++moved; });
    SelectRow(1);
    EXPECT_GE(moved, 1);
    // Any length, on several lines: the whole text is kept, the 50-character column its start.
    const QString longText = QString(50, u'Ж') + "\nвторая строка";
    Panel.DBMemo1->selectAll();
    Panel.DBMemo1->insertPlainText(longText);
    EXPECT_EQ(Panel.DBMemo1->toPlainText(), longText);
    SelectRow(2);
    EXPECT_EQ(Db->Table("Impedance2")->Rows(false)[1].Conclusion, QString(50, u'Ж'));
    EXPECT_EQ(Db->Table("Impedance2")->Rows(false)[1].ConclusionText, longText);
    EXPECT_EQ(Panel.DBMemo1->toPlainText(), "_");

    Panel.DBMemo1->moveCursor(QTextCursor::End);
    Panel.DBMemo1->insertPlainText("ok");
    EXPECT_TRUE(Panel.Save());
    EXPECT_EQ(Db->Table("Impedance2")->Rows(false)[2].Conclusion, "_ok");
    SelectRow(1);
    EXPECT_EQ(Panel.DBMemo1->toPlainText(), longText) << "the grid keeps what was saved";

    // A synchronisation adding nothing keeps it, and the reload puts the last row current.
    Panel.Reload();
    EXPECT_EQ(Panel.CurrentRow()->Number, "4");
    EXPECT_EQ(Db->Table("Impedance2")->Rows(false)[1].ConclusionText, longText);
}

TEST_F(ResultPanel, RowsAreDeletedOnlyAfterConfirmation) {
    Panel.Bind(Db->Table("Impedance2"));
    SelectRow(1);
    Panel.DBGrid1->setFocus();
    {
        TMessageBoxes boxes(QMessageBox::No);
        PressDelete();
        ASSERT_EQ(boxes.Texts.size(), 1);
        EXPECT_EQ(boxes.Texts[0], "Delete row 2?");
    }
    EXPECT_EQ(Panel.RowCount(), 4);
    {
        TMessageBoxes boxes(QMessageBox::Yes);
        PressDelete();
    }
    EXPECT_EQ(Panel.RowCount(), 3);
    EXPECT_EQ(Db->Table("Impedance2")->RowCount(), 3);
    EXPECT_EQ(Cell(1, 0), "3") << "numbers close up at the next synchronisation, not before";
}

TEST_F(ResultPanel, TablesThatCannotBeWrittenKeepTheirRows) {
    // A table a newer workstation made is only read: rows shown, nothing edited or deleted.
    QSqlQuery(Db->Connection()).exec("UPDATE KestaSchema SET Version = 9 WHERE TableName = 'Impedance2'");
    TResultsTable& table = Db->OpenTable("Impedance2");
    ASSERT_EQ(table.State(), TTableState::ReadOnly);
    Panel.Bind(&table);
    EXPECT_EQ(Panel.RowCount(), 4);
    EXPECT_TRUE(Panel.DBMemo1->isReadOnly());
    {
        TMessageBoxes boxes(QMessageBox::Yes);
        PressDelete();
        EXPECT_TRUE(boxes.Texts.isEmpty());
    }
    EXPECT_EQ(table.RowCount(), 4);

    // One that cannot be opened shows nothing.
    table.Refuse("locked");
    Panel.Bind(&table);
    EXPECT_EQ(Panel.RowCount(), 0);
    EXPECT_TRUE(Panel.DBMemo1->isReadOnly());
}

// A conclusion the database refuses (another program holds its lock) is never thrown away: the
// message is shown, the text stays in the box and its row stays current, and it goes in once the
// database takes it.
TEST_F(ResultPanel, ARefusedConclusionStaysInTheBoxWithItsRow) {
    Panel.Bind(Db->Table("Impedance2"));
    SelectRow(1);
    Panel.DBMemo1->selectAll();
    Panel.DBMemo1->insertPlainText("Трещина у заклёпки");
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other-program");
        other.setDatabaseName(TResultsDatabase::DefaultFile(Dir.path()));
        ASSERT_TRUE(other.open());
        ASSERT_TRUE(QSqlQuery(other).exec("BEGIN IMMEDIATE"));
        {
            TMessageBoxes boxes;
            SelectRow(2);
            ASSERT_EQ(boxes.Texts.size(), 1);
            EXPECT_TRUE(boxes.Texts[0].contains(TResultsDatabase::DefaultFile(Dir.path())))
                << boxes.Texts[0].toStdString();
        }
        EXPECT_EQ(Panel.DBMemo1->toPlainText(), "Трещина у заклёпки");
        EXPECT_EQ(Panel.CurrentRow()->Number, "2");
        {
            TMessageBoxes boxes;
            EXPECT_FALSE(Panel.Save());
            EXPECT_EQ(boxes.Texts.size(), 1);
        }
        EXPECT_EQ(Panel.DBMemo1->toPlainText(), "Трещина у заклёпки");
        QSqlQuery(other).exec("ROLLBACK");
        other.close();
    }
    QSqlDatabase::removeDatabase("other-program");
    SelectRow(2);
    EXPECT_EQ(Panel.CurrentRow()->Number, "3");
    EXPECT_EQ(Db->Table("Impedance2")->Rows(false)[1].Conclusion, "Трещина у заклёпки");
}

// After a deletion the picture is that of the row now current, or the empty one.
TEST_F(ResultPanel, ThePictureFollowsTheRowCurrentAfterADeletion) {
    Fill(Db->OpenTable("Solo2"), 33, 1);
    TCscanImage empty;
    empty.ShowCurrentCscan(nullptr, {});
    struct TCase {
        const char* Table;
        int Delete;
        const char* Current; // Number of the row current afterwards; null for none
    } cases[] = {
        {"Impedance2", 3, "3"}, // the last of four
        {"Impedance2", 0, "2"}, // the first of the three left
        {"Solo2", 0, nullptr},  // the only one
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Table) + " row " + std::to_string(c.Delete));
        Panel.Bind(Db->Table(c.Table));
        SelectRow(c.Delete);
        Panel.ShowCurrentCscan();
        ASSERT_FALSE(Panel.CurrentRowPicture().isNull());
        {
            TMessageBoxes boxes(QMessageBox::Yes);
            PressDelete();
        }
        if (!c.Current) {
            EXPECT_EQ(Panel.CurrentRow(), nullptr);
            EXPECT_EQ(Panel.CscanImage->Picture(), empty.Picture());
            EXPECT_EQ(Panel.CaptXLabel->text(), empty.View().CaptX());
            EXPECT_EQ(Panel.CaptYLabel->text(), empty.View().CaptY());
            continue;
        }
        ASSERT_NE(Panel.CurrentRow(), nullptr);
        EXPECT_EQ(Panel.CurrentRow()->Number, c.Current);
        EXPECT_FALSE(Panel.CurrentRowPicture().isNull()) << "drawn for the row now current";
    }
}

// A header click sorts by that column's value: numbers as numbers and dates as dates, not as
// text; a value that is not one (a damaged date, an empty number) stays below every real one.
// The second click turns the order round; the row made current is the row the user sees.
TEST_F(ResultPanel, AHeaderClickSortsNumbersAndDatesByValue) {
    TResultsTable& table = Db->OpenTable("Sorted2");
    struct TFixtureRow {
        const char *Name, *Number, *Device, *Slider, *Date;
    } rows[] = {
        {"A", "2", "00042", "00003", "05.01.2026 10:00:00"},
        {"B", "10", "7", "12", "28.12.2025 09:00:00"},
        {"C", "1", "00100", "", "31.02.2026 08:00:00"}, // no such day
        {"D", "9", "", "4", "05.01.2026 09:59:59"},
    };
    int64_t seq = 0;
    for (const TFixtureRow& f : rows) {
        TResultRow r;
        r.Seq = ++seq;
        r.RecordKey = f.Name;
        r.ID = f.Name;
        r.Name = f.Name;
        r.Number = f.Number;
        r.DeviceNumber = f.Device;
        r.SliderNum = f.Slider;
        r.DateTime = f.Date;
        r.Conclusion = QString("_") + f.Name;
        ASSERT_TRUE(table.Append(r));
    }
    Panel.Bind(&table);
    ASSERT_EQ(Names(), QStringList({"A", "B", "C", "D"})) << "the table's order before any click";
    struct TCase {
        int Column;
        QStringList Upwards; // after one click; the second click gives the reverse
    } cases[] = {
        {TResultsModel::ColNumber, {"C", "A", "D", "B"}}, // as text: 1, 10, 2, 9
        {TResultsModel::ColDevice, {"D", "B", "A", "C"}}, // as text: "", 00042, 00100, 7
        {TResultsModel::ColSlider, {"C", "A", "D", "B"}}, // as text: "", 00003, 12, 4
        {TResultsModel::ColDate, {"C", "B", "D", "A"}},   // as text: 05.01 09:59, 05.01 10:00, 28.12, 31.02
        {TResultsModel::ColName, {"A", "B", "C", "D"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Column);
        ClickHeader(c.Column);
        EXPECT_EQ(Names(), c.Upwards);
        ClickHeader(c.Column);
        QStringList downwards(c.Upwards.rbegin(), c.Upwards.rend());
        EXPECT_EQ(Names(), downwards);
        // The row the user picks is the row whose conclusion the box shows.
        SelectRow(1);
        ASSERT_NE(Panel.CurrentRow(), nullptr);
        EXPECT_EQ(Panel.CurrentRow()->Name, downwards[1]);
        EXPECT_EQ(Panel.DBMemo1->toPlainText(), "_" + downwards[1]);
    }
    // A reload keeps the order and makes the newest row current wherever it stands.
    Panel.Reload();
    EXPECT_EQ(Names(), QStringList({"D", "C", "B", "A"}));
    EXPECT_EQ(Panel.CurrentRow()->Name, "D");
}

// Two workstations on one database show the same row. The second saves its conclusion, then the
// first saves another over it without having seen it: the later save wins and says what it
// replaced beside the box; the earlier writer is told at the next reading of the rows, with its
// own words, once.
TEST_F(ResultPanel, TheEarlierWriterIsToldAtTheNextReading) {
    TResultsOptions o = Db->Settings();
    TResultsDatabase otherDb(o);
    ASSERT_TRUE(otherDb.Open());
    TResultPanel other;
    other.resize(TResultPanel::GridWidth, 400);
    other.show();
    Panel.Writer = [] { return QStringLiteral("Иванова"); };
    other.Writer = [] { return QStringLiteral("Петров"); };
    Panel.Bind(Db->Table("Impedance2"));
    other.Bind(&otherDb.OpenTable("Impedance2"));
    SelectRow(1);
    other.DBGrid1->setCurrentIndex(other.DBGrid1->model()->index(1, 1));

    other.DBMemo1->setPlainText("Годен");
    ASSERT_TRUE(other.Save());
    EXPECT_TRUE(other.ConclusionInfo->text().contains("Петров"))
        << other.ConclusionInfo->text().toStdString();
    Panel.DBMemo1->setPlainText("Брак: трещина у заклёпки");
    ASSERT_TRUE(Panel.Save());
    EXPECT_TRUE(Panel.ConclusionInfo->text().contains("Иванова"))
        << Panel.ConclusionInfo->text().toStdString();
    EXPECT_TRUE(Panel.ConclusionInfo->text().contains("Replaces a conclusion Петров saved"))
        << Panel.ConclusionInfo->text().toStdString();
    EXPECT_EQ(Panel.ConclusionInfo->toolTip(), "Годен");
    {
        TMessageBoxes boxes;
        Panel.Reload();
        EXPECT_TRUE(boxes.Texts.isEmpty()) << "the later save stands";
    }
    {
        TMessageBoxes boxes;
        other.Reload();
        ASSERT_EQ(boxes.Texts.size(), 1);
        for (const char* part : {"row 2", "Иванова", "Yours was:\nГоден"})
            EXPECT_TRUE(boxes.Texts[0].contains(QString::fromUtf8(part))) << part << "\n"
                                                                          << boxes.Texts[0].toStdString();
    }
    other.DBGrid1->setCurrentIndex(other.DBGrid1->model()->index(1, 1));
    EXPECT_EQ(other.DBMemo1->toPlainText(), "Брак: трещина у заклёпки");
    {
        TMessageBoxes boxes;
        other.Reload();
        EXPECT_TRUE(boxes.Texts.isEmpty()) << "told once";
    }

    // A row the other workstation deletes while a conclusion is typed for it here: the words are
    // shown to be copied, not dropped without a word.
    SelectRow(2);
    Panel.DBMemo1->setPlainText("Расслоение, 5 мм");
    ASSERT_TRUE(otherDb.Table("Impedance2")->DeleteRowBySeq(Panel.CurrentRow()->Seq));
    {
        TMessageBoxes boxes;
        EXPECT_TRUE(Panel.Save());
        ASSERT_EQ(boxes.Texts.size(), 1);
        EXPECT_TRUE(boxes.Texts[0].contains("Расслоение, 5 мм")) << boxes.Texts[0].toStdString();
    }
}
