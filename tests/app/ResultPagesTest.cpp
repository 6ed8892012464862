// The results pages on the simulated demo detector: synchronising from the tool bar fills the
// grid, the conclusion is kept (row change and close), each page binds its own table, the print
// buttons follow the rows, and an unplug in the middle leaves whole archives only and is handled
// once the synchronisation has ended.
#include "LoadArcsForm.h"
#include "MessageBoxes.h"
#include "ParadoxWriter.h"
#include "ResultPanel.h"
#include "ResultsDatabase.h"
#include "Station.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

#include <map>

namespace {

// Closes the archive loading window as the user does after a failure, once its job has ended and
// its own closing timer has ticked twice without closing it.
class TCloseAfterJob {
public:
    explicit TCloseAfterJob(TLoadArcsForm& form) {
        Connection = QObject::connect(&form.SinkCompleteTimer, &QTimer::timeout, [this, &form] {
            if (!form.isVisible() || form.Working() || ++Ticks < 2)
                return;
            ++Closed;
            Ticks = 0;
            form.close();
        });
    }
    ~TCloseAfterJob() { QObject::disconnect(Connection); }
    int Closed = 0;

private:
    QMetaObject::Connection Connection;
    int Ticks = 0;
};

// The rows of a table as a fresh connection reads them, after the window has let it go or while
// it still holds it.
std::vector<TResultRow> StoredRows(const QString& basesDir, const QString& table) {
    TResultsOptions o;
    o.DatabaseName = TResultsDatabase::DefaultFile(basesDir);
    TResultsDatabase db(o);
    if (!db.Open())
        return {};
    TResultsTable& t = db.OpenTable(table);
    return t.State() == TTableState::Unavailable ? std::vector<TResultRow>{} : t.Rows(true);
}

class ResultPages : public ::testing::Test {
protected:
    explicit ResultPages(const std::string& preset = "demo") : S(preset) {}
    void SetUp() override {
        S.Start();
        Bases = S.Ws->Options.Paths.BasesDir;
    }

    TMainForm& F() { return S.Form(); }
    void ShowPage(QWidget* page) {
        F().ProgramPages->setCurrentWidget(page);
        TStation::Settle();
    }
    // Synchronises from the tool bar with every question answered OK.
    QStringList Sync(bool fromMenu = false) {
        TMessageBoxes boxes;
        TCloseAfterJob closer(*S.Ws->LoadArcsForm);
        if (fromMenu)
            F().SynkMenuItem->trigger();
        else
            F().SyncToolBut->click();
        TStation::Settle();
        EXPECT_EQ(closer.Closed, 0) << "the window closes itself after a synchronisation that worked";
        return boxes.Texts;
    }
    QStringList GridNames() {
        QStringList names;
        for (int r = 0; r < F().Panel3->RowCount(); ++r)
            names << F().Panel3->DBGrid1->model()->index(r, 1).data().toString();
        return names;
    }
    static QStringList Names(const std::vector<TResultRow>& rows) {
        QStringList names;
        for (const TResultRow& r : rows)
            names << r.Name;
        return names;
    }

    TStation S;
    QString Bases;
};

TEST_F(ResultPages, SyncFromTheToolBarFillsTheGridAndEachPageBindsItsTable) {
    ASSERT_TRUE(F().TabShown(F().ProgramsSheet));
    ShowPage(F().ImpedanceSheet);
    EXPECT_EQ(F().Panel3->parentWidget(), F().ImpedanceSheet);
    EXPECT_EQ(F().Panel3->RowCount(), 0);
    EXPECT_FALSE(F().PrintToolBut->isEnabled());

    QStringList said = Sync();
    ASSERT_FALSE(said.isEmpty());
    EXPECT_TRUE(said.first().contains("Синхронизация данных архива")) << said.join(" | ").toStdString();

    std::vector<TResultRow> impedance = StoredRows(Bases, "Impedance2");
    std::vector<TResultRow> eddy = StoredRows(Bases, "EddyCurrent2");
    ASSERT_GT(impedance.size(), 0u);
    ASSERT_GT(eddy.size(), 0u);
    ASSERT_NE(Names(impedance), Names(eddy));
    // The grid shows the new rows at once, the last one current.
    EXPECT_EQ(GridNames(), Names(impedance));
    ASSERT_NE(F().Panel3->CurrentRow(), nullptr);
    EXPECT_EQ(F().Panel3->CurrentRow()->Seq, impedance.back().Seq);

    struct TCase {
        const char* Name;
        QWidget* Page;
        QStringList Rows;
        bool ResultsPage;
    } cases[] = {
        {"eddy-current page", F().EddyCurrentSheet, Names(eddy), true},
        {"device page", F().ProgramsSheet, {}, false},
        {"impedance page", F().ImpedanceSheet, Names(impedance), true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ShowPage(c.Page);
        if (c.ResultsPage) {
            EXPECT_EQ(F().Panel3->parentWidget(), c.Page);
            EXPECT_EQ(GridNames(), c.Rows);
        }
        EXPECT_EQ(F().PrintPreviewToolBut->isEnabled(), !c.Rows.isEmpty());
        EXPECT_EQ(F().PrintToolBut->isEnabled(), !c.Rows.isEmpty());
        EXPECT_EQ(F().ImportParadoxMenuItem->isEnabled(), c.ResultsPage);
    }

    // The same from the menu adds nothing and keeps the numbering.
    Sync(true);
    EXPECT_EQ(Names(StoredRows(Bases, "Impedance2")), Names(impedance));
    EXPECT_EQ(GridNames(), Names(impedance));
}

TEST_F(ResultPages, TheConclusionIsSavedWhenTheRowChangesAndWhenTheWindowCloses) {
    ShowPage(F().ImpedanceSheet);
    Sync();
    TResultPanel& p = *F().Panel3;
    ASSERT_GE(p.RowCount(), 2);
    auto select = [&](int row) { p.DBGrid1->setCurrentIndex(p.DBGrid1->model()->index(row, 1)); };

    select(0);
    p.DBMemo1->setPlainText("Трещина, брак");
    select(1);
    p.DBMemo1->setPlainText("Годен");
    // Closed while the second edit is still in the memo.
    S.Stop();

    std::vector<TResultRow> rows = StoredRows(Bases, "Impedance2");
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0].Conclusion, "Трещина, брак");
    EXPECT_EQ(rows[1].Conclusion, "Годен");
    for (size_t i = 2; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].Conclusion, "_");

    // Shown again after a restart.
    S.Start();
    ShowPage(F().ImpedanceSheet);
    F().Panel3->DBGrid1->setCurrentIndex(F().Panel3->DBGrid1->model()->index(1, 1));
    EXPECT_EQ(F().Panel3->DBMemo1->toPlainText(), "Годен");
}

TEST_F(ResultPages, AnUnplugInTheMiddleIsReportedLeavesWholeArchivesAndIsHandledAfterwards) {
    // A clean synchronisation first gives the complete tables and the number of transfer pieces;
    // its rows are then taken out again, so the next one has every record to add.
    ShowPage(F().ImpedanceSheet);
    int pieces = 0;
    S.Ws->Detector.Usb.MessagePump = [&] {
        ++pieces;
        QCoreApplication::processEvents();
    };
    Sync();
    std::map<QString, size_t> complete;
    for (int program = 0; program < 2; ++program) {
        TResultsTable* table = F().Results->Session.ProgramTable(program);
        ASSERT_NE(table, nullptr);
        std::vector<TResultRow> rows = table->Rows(false);
        complete[table->Name()] = rows.size();
        for (const TResultRow& r : rows)
            table->DeleteRowBySeq(r.Seq);
    }
    ShowPage(F().EddyCurrentSheet);
    ShowPage(F().ImpedanceSheet);
    ASSERT_EQ(F().Panel3->RowCount(), 0);
    ASSERT_GE(pieces, 2);

    int pumps = 0;
    bool unplugged = false;
    bool busyAtUnplug = false;
    S.Ws->Detector.Usb.MessagePump = [&] {
        if (++pumps == pieces / 2 && !unplugged) {
            unplugged = true;
            busyAtUnplug = F().Detector().Busy();
            S.Device().Unplug();
        }
        QCoreApplication::processEvents();
    };
    TMessageBoxes boxes;
    TCloseAfterJob closer(*S.Ws->LoadArcsForm);
    F().SyncToolBut->click();
    TStation::Settle();

    ASSERT_TRUE(unplugged) << pumps << " of " << pieces << " pieces; "
                           << boxes.Texts.join(" | ").toStdString();
    EXPECT_TRUE(busyAtUnplug);
    EXPECT_EQ(closer.Closed, 1) << "the window stays open where it stopped until the user closes it";
    EXPECT_TRUE(boxes.Texts.join(" | ").contains("Ошибка обмена с прибором"))
        << boxes.Texts.join(" | ").toStdString();
    // The notice waited for the end of the synchronisation and was handled then.
    EXPECT_FALSE(F().Detector().Busy());
    EXPECT_FALSE(F().Detector().Present());
    EXPECT_FALSE(F().TabShown(F().ProgramsSheet));

    size_t kept = 0;
    for (const auto& [table, count] : complete) {
        SCOPED_TRACE(table.toStdString());
        std::vector<TResultRow> rows = StoredRows(Bases, table);
        EXPECT_TRUE(rows.empty() || rows.size() == count) << rows.size() << " of " << count;
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].Number, QString::number(i + 1));
            EXPECT_EQ(rows[i].Image.size(), rows[i].Width * rows[i].Height);
        }
        kept += rows.size();
    }
    EXPECT_LT(kept, complete["Impedance2"] + complete["EddyCurrent2"]) << "the unplug came too late";
    // The grid shows what the table holds.
    EXPECT_EQ(size_t(F().Panel3->RowCount()), StoredRows(Bases, "Impedance2").size());
}

TEST_F(ResultPages, AFileThatIsNotAParadoxTableIsRefusedAndNothingImported) {
    ShowPage(F().EddyCurrentSheet);
    QString path = S.Root.filePath("EddyCurrent2.DB");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a table at all");
    }
    F().Ctx.RunFileDialog = [&](QFileDialog& dialog) {
        dialog.selectFile(path);
        return true;
    };
    TMessageBoxes boxes;
    F().ImportParadoxMenuItem->trigger();
    TStation::Settle();
    EXPECT_TRUE(boxes.Texts.join(" | ").contains("не является таблицей результатов"))
        << boxes.Texts.join(" | ").toStdString();
    EXPECT_TRUE(StoredRows(Bases, "EddyCurrent2").empty());
}

TEST_F(ResultPages, AnImportThatMergedRowsOrGuessedTheCodePageSaysSoWithItsSummary) {
    ShowPage(F().EddyCurrentSheet);
    const std::string path = S.Root.filePath("EddyCurrent2.DB").toStdString();
    TOldRow row = {"00042_01.02.2009 10:00:00_Лонжерон",
                   "1",
                   "Лонжерон",
                   "01.02.2009 10:00:00",
                   "",
                   0,
                   0,
                   0,
                   "00042",
                   "_",
                   "",
                   ""};
    TOldRow concluded = row;
    concluded.Conclusion = "Годен";
    WriteParadox(path, ParadoxLayout(true), {row, concluded}, 0);
    F().Ctx.RunFileDialog = [&](QFileDialog& dialog) {
        dialog.selectFile(QString::fromStdString(path));
        return true;
    };
    TMessageBoxes boxes;
    F().ImportParadoxMenuItem->trigger();
    TStation::Settle();
    const QString shown = boxes.Texts.join(" | ");
    EXPECT_TRUE(shown.contains("импортировано записей: 1 из 2")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("кодовая страница не указана")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("повторяются ID")) << shown.toStdString();
    std::vector<TResultRow> stored = StoredRows(Bases, "EddyCurrent2");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Conclusion, "Годен");
    EXPECT_EQ(F().Panel3->RowCount(), 1);
}

TEST_F(ResultPages, ATableThatCannotBeWrittenOrReadShowsWhyAndIsNeverEmptied) {
    ShowPage(F().ImpedanceSheet);
    Sync();
    size_t synced = StoredRows(Bases, "Impedance2").size();
    ASSERT_GT(synced, 0u);
    S.Stop();
    struct TCase {
        const char* Name;
        QStringList Sql;
        bool Shown;    // the rows are in the grid
        bool Readable; // a fresh connection still reads them
    } cases[] = {
        // A newer workstation made it: shown, never written.
        {"newer schema", {"UPDATE KestaSchema SET Version = 9 WHERE TableName = 'Impedance2'"}, true, true},
        // Another program put a table of its own under the name: neither replaced nor shown empty.
        {"foreign table",
         {"ALTER TABLE Impedance2 RENAME TO Kept", "CREATE TABLE Impedance2 (Other INTEGER)",
          "INSERT INTO Impedance2 VALUES (7)"},
         false,
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        {
            TResultsOptions o;
            o.DatabaseName = TResultsDatabase::DefaultFile(Bases);
            TResultsDatabase db(o);
            ASSERT_TRUE(db.Open());
            QSqlQuery q(db.Connection());
            for (const QString& sql : c.Sql)
                ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
        }
        S.Start();
        ShowPage(F().ImpedanceSheet);
        TResultPanel& p = *F().Panel3;
        EXPECT_TRUE(F().ImpedanceSheet->ProblemLabel->isVisible());
        EXPECT_TRUE(F().ImpedanceSheet->ProblemLabel->text().contains("Impedance2"))
            << F().ImpedanceSheet->ProblemLabel->text().toStdString();
        EXPECT_EQ(p.isEnabled(), c.Shown);
        EXPECT_EQ(size_t(p.RowCount()), c.Shown ? synced : 0u);
        EXPECT_EQ(F().PrintToolBut->isEnabled(), c.Shown);
        EXPECT_TRUE(p.DBMemo1->isReadOnly());
        // The other page works as ever.
        ShowPage(F().EddyCurrentSheet);
        EXPECT_FALSE(F().EddyCurrentSheet->ProblemLabel->isVisible());
        EXPECT_TRUE(F().Panel3->isEnabled());
        EXPECT_FALSE(F().Panel3->DBMemo1->isReadOnly());
        S.Stop();
        EXPECT_EQ(StoredRows(Bases, "Impedance2").size(), c.Readable ? synced : 0u);
    }
}

// The database held by another program (BEGIN EXCLUSIVE in the sqlite3 tool) when the window
// starts: the page says who holds it; a synchronisation meanwhile is refused, not reported as
// finished; once the lock is gone, F5 shows the rows and a synchronisation runs, with no restart.
TEST_F(ResultPages, ALockHeldAtStartIsTriedAgainByRefreshAndSync) {
    ShowPage(F().ImpedanceSheet);
    Sync();
    size_t synced = StoredRows(Bases, "Impedance2").size();
    ASSERT_GT(synced, 0u);
    S.Stop();
    const QString file = TResultsDatabase::DefaultFile(Bases);
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other-program");
        other.setDatabaseName(file);
        ASSERT_TRUE(other.open());
        ASSERT_TRUE(QSqlQuery(other).exec("BEGIN EXCLUSIVE"));
        S.Start();
        ShowPage(F().ImpedanceSheet);
        QLabel* problem = F().ImpedanceSheet->ProblemLabel;
        EXPECT_TRUE(problem->isVisible());
        EXPECT_TRUE(problem->text().contains(file)) << problem->text().toStdString();
        EXPECT_FALSE(problem->text().contains("database is locked")) << problem->text().toStdString();
        EXPECT_EQ(F().Panel3->RowCount(), 0);

        F().statusBar()->clearMessage();
        QStringList said = Sync();
        ASSERT_EQ(said.size(), 1) << said.join(" | ").toStdString();
        EXPECT_TRUE(said[0].contains(file)) << said[0].toStdString();
        EXPECT_TRUE(F().statusBar()->currentMessage().isEmpty())
            << F().statusBar()->currentMessage().toStdString();
        QSqlQuery(other).exec("ROLLBACK");
        other.close();
    }
    QSqlDatabase::removeDatabase("other-program");

    F().ImpedanceSheet->RefreshButton->click();
    TStation::Settle();
    EXPECT_FALSE(F().ImpedanceSheet->ProblemLabel->isVisible())
        << F().ImpedanceSheet->ProblemLabel->text().toStdString();
    EXPECT_TRUE(F().Panel3->isEnabled());
    EXPECT_EQ(size_t(F().Panel3->RowCount()), synced);
    EXPECT_FALSE(F().Panel3->DBMemo1->isReadOnly());
    Sync();
    EXPECT_FALSE(F().statusBar()->currentMessage().isEmpty()) << "a synchronisation that ran is reported";
}

// Rows that cannot be read (here the table went from under the window) are never shown as a
// shorter or empty list: the page says what failed.
TEST_F(ResultPages, RowsThatCannotBeReadShowTheErrorInsteadOfAList) {
    ShowPage(F().ImpedanceSheet);
    Sync();
    ASSERT_GT(F().Panel3->RowCount(), 0);
    {
        TResultsOptions o;
        o.DatabaseName = TResultsDatabase::DefaultFile(Bases);
        TResultsDatabase other(o);
        ASSERT_TRUE(other.Open());
        ASSERT_TRUE(QSqlQuery(other.Connection()).exec("ALTER TABLE Impedance2 RENAME TO Elsewhere"));
    }
    F().ImpedanceSheet->RefreshButton->click();
    TStation::Settle();
    QLabel* problem = F().ImpedanceSheet->ProblemLabel;
    EXPECT_TRUE(problem->isVisible());
    EXPECT_TRUE(problem->text().contains("Impedance2")) << problem->text().toStdString();
    EXPECT_EQ(F().Panel3->RowCount(), 0);
    EXPECT_FALSE(F().Panel3->isEnabled());
    EXPECT_FALSE(F().PrintToolBut->isEnabled());
}

// Two workstations on one database: a conclusion written at the other one and a row it added
// appear at this one after the refresh button (F5), with the row the user was on still current.
TEST_F(ResultPages, RefreshShowsWhatAnotherWorkstationWrote) {
    ShowPage(F().ImpedanceSheet);
    Sync();
    TResultPanel& p = *F().Panel3;
    ASSERT_GE(p.RowCount(), 3);
    p.DBGrid1->setCurrentIndex(p.DBGrid1->model()->index(1, 0));
    TStation::Settle();
    int64_t seq = p.CurrentRow()->Seq;
    int rows = p.RowCount();
    {
        TResultsOptions o;
        o.DatabaseName = TResultsDatabase::DefaultFile(Bases);
        TResultsDatabase other(o);
        ASSERT_TRUE(other.Open());
        TResultsTable& t = other.OpenTable("Impedance2");
        ASSERT_TRUE(t.SetConclusionBySeq(seq, "Трещина"));
        TResultsTransaction tx(t.Connection(), t.Name());
        TResultRow added = t.Rows(false).back();
        added.Seq += 100;
        added.RecordKey += "+";
        added.Name = "Другая станция";
        ASSERT_TRUE(t.Append(added));
        tx.Commit();
    }
    EXPECT_NE(p.DBMemo1->toPlainText(), "Трещина");
    QToolButton* refresh = F().ImpedanceSheet->RefreshButton;
    ASSERT_TRUE(refresh->isVisible());
    EXPECT_EQ(refresh->defaultAction()->shortcut(), QKeySequence(Qt::Key_F5));
    refresh->click();
    TStation::Settle();
    EXPECT_EQ(p.RowCount(), rows + 1);
    EXPECT_EQ(GridNames().back(), "Другая станция");
    ASSERT_NE(p.CurrentRow(), nullptr);
    EXPECT_EQ(p.CurrentRow()->Seq, seq);
    EXPECT_EQ(p.DBMemo1->toPlainText(), "Трещина");
}

} // namespace

// The demo detector with one eddy-current record whose C-scan cannot be unpacked.
class DamagedRecordPages : public ResultPages {
protected:
    DamagedRecordPages() : ResultPages("damaged-record") {}
};

TEST_F(DamagedRecordPages, TheMessageNamesTheSkippedRecordAndEverythingElseIsStored) {
    ShowPage(F().EddyCurrentSheet);
    QStringList said = Sync();
    ASSERT_EQ(said.size(), 2) << said.join(" | ").toStdString();
    const QString& box = said[1];
    EXPECT_TRUE(box.startsWith("Повреждённые записи не читаются и пропущены: 1;")) << box.toStdString();
    EXPECT_TRUE(
        box.contains("Вихретоковый дефектоскоп, архив 2: запись 2 («Лопатка 13», 20.05.2010 08:47:55)"))
        << box.toStdString();
    EXPECT_TRUE(box.contains("EddyCurrent2 #2: item 6 @")) << box.toStdString();
    EXPECT_EQ(F().statusBar()->currentMessage(),
              "Синхронизация завершена, добавлено записей: 9, пропущено повреждённых: 1.");
    EXPECT_EQ(Names(StoredRows(Bases, "EddyCurrent2")),
              QStringList({"Лопатка 12", "Диск, ступица", "Диск, обод"}));
    EXPECT_EQ(StoredRows(Bases, "Impedance2").size(), 6u);
    EXPECT_EQ(GridNames(), Names(StoredRows(Bases, "EddyCurrent2")));
}
