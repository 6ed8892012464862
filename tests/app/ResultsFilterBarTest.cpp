// The filter bar over a full table of 65,535 rows: each field finds the rows it names with the
// count out of the whole table, by keyboard as well as by hand, and File -> Export... writes the
// rows shown, or nothing when it fails or is cancelled.
#include "ResultsFilterBar.h"
#include "MessageBoxes.h"
#include "ResultsDatabase.h"
#include "Station.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int FullTable = 65535;

// Row i of the generated table; every field takes part in some filter.
TResultRow Generated(int i) {
    TResultRow r;
    r.Seq = i;
    r.Number = QString::number(i);
    r.RecordKey = QString("%1_key_%2").arg(i % 3 == 0 ? "00042" : "00007").arg(i);
    r.ID = r.RecordKey;
    r.Name = (i % 10 == 0 ? QString("ЛОНЖЕРОН %1") : QString("Обшивка %1")).arg(i);
    // Two years of days; every thousandth row carries a date that does not exist.
    const QDate day = QDate(2011, 1, 1).addDays(i % 730);
    r.DateTime = i % 1000 == 0 ? QString("31.02.2011 10:00:00") : day.toString("dd.MM.yyyy") + " 10:00:00";
    r.Image = QByteArray(4, char(i % 3));
    r.Width = 2;
    r.Height = 2;
    r.Step = 1;
    r.DeviceNumber = i % 3 == 0 ? "00042" : "00007";
    r.Conclusion = i % 4 == 0 ? "Трещина у отверстия" : i % 4 == 1 ? "_" : i % 4 == 2 ? "" : "Годен";
    r.ProbeName = "ВТП-1, 00001";
    r.SliderNum = "00002";
    return r;
}

void FillFullTable(const QString& basesDir) {
    QDir().mkpath(basesDir);
    TResultsOptions o;
    o.DatabaseName = TResultsDatabase::DefaultFile(basesDir);
    TResultsDatabase db(o);
    ASSERT_TRUE(db.Open()) << db.Error().toStdString();
    TResultsTable& t = db.OpenTable("Impedance2");
    ASSERT_TRUE(t.Writable()) << t.Problem().toStdString();
    TResultsTransaction tx(t.Connection());
    for (int i = 1; i <= FullTable; ++i)
        t.Append(Generated(i));
    tx.Commit();
}

// How many generated rows a predicate lets through: the answer worked out without the database.
int Expected(const std::function<bool(const TResultRow&, const QDate&)>& keep) {
    int n = 0;
    for (int i = 1; i <= FullTable; ++i) {
        const TResultRow r = Generated(i);
        n += keep(r, QDate::fromString(r.DateTime.left(10), "dd.MM.yyyy")) ? 1 : 0;
    }
    return n;
}

// Typed key by key as a keyboard sends it, Cyrillic included (QTest's key names are ASCII only).
void TypeText(QWidget* edit, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &release);
    }
}

class ResultsFilterBar : public ::testing::Test {
protected:
    ResultsFilterBar() : S("demo") {}
    void SetUp() override {
        S.SetIni("Misc/Language", 2);
        S.Create();
        FillFullTable(S.Ws->Options.Paths.BasesDir);
        S.Show();
        F().ProgramPages->setCurrentWidget(F().ImpedanceSheet);
        TStation::Settle();
    }

    TMainForm& F() { return S.Form(); }
    TResultPanel& P() { return *F().Panel3; }
    TResultsFilterBar& Bar() { return *P().FilterBar; }
    // Types into the fields as a user does and applies with Enter; empty texts clear the field.
    void Type(const QString& search, const QString& from, const QString& to, const QString& device,
              bool noConclusion) {
        for (auto [edit, text] : {std::pair{Bar().SearchEdit, search}, std::pair{Bar().FromEdit, from},
                                  std::pair{Bar().ToEdit, to}, std::pair{Bar().DeviceEdit, device}}) {
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Backspace);
            TypeText(edit, text);
        }
        if (Bar().NoConclusionCheck->isChecked() != noConclusion)
            Bar().NoConclusionCheck->click();
        QTest::keyClick(Bar().SearchEdit, Qt::Key_Return);
    }
    QStringList GridColumn(int column) {
        QStringList values;
        for (int r = 0; r < P().RowCount(); ++r)
            values << P().DBGrid1->model()->index(r, column).data().toString();
        return values;
    }

    TStation S;
};

} // namespace

TEST_F(ResultsFilterBar, EachFilterOnAFullTableShowsItsRowsAndTheCountOfTheWhole) {
    ASSERT_EQ(P().RowCount(), FullTable);
    EXPECT_EQ(Bar().CountLabel->text(), "65,535 of 65,535");
    const QDate from(2011, 3, 1), to(2011, 3, 31);
    struct TCase {
        const char* What;
        QString Search, From, To, Device;
        bool NoConclusion;
        int Rows;
    };
    const std::vector<TCase> cases = {
        {"search, other letter case, Cyrillic", "лонжерон", "", "", "", false,
         Expected([](const TResultRow& r, const QDate&) { return r.Name.startsWith("ЛОНЖЕРОН"); })},
        {"search in the conclusion", "ТРЕЩИНА", "", "", "", false,
         Expected([](const TResultRow& r, const QDate&) { return r.Conclusion.startsWith("Трещина"); })},
        {"date range, as the grid writes dates", "", "01.03.2011", "31.03.2011", "", false,
         Expected([&](const TResultRow&, const QDate& d) { return d.isValid() && d >= from && d <= to; })},
        {"date range, as kestactl takes them", "", "2011-03-01", "2011-03-31", "", false,
         Expected([&](const TResultRow&, const QDate& d) { return d.isValid() && d >= from && d <= to; })},
        {"from a day on: no date that does not exist", "", "01.01.2011", "", "", false,
         Expected([](const TResultRow&, const QDate& d) { return d.isValid(); })},
        {"device, typed without its zeros", "", "", "", "42", false,
         Expected([](const TResultRow& r, const QDate&) { return r.DeviceNumber == "00042"; })},
        {"without conclusion", "", "", "", "", true, Expected([](const TResultRow& r, const QDate&) {
             return r.Conclusion == "_" || r.Conclusion.isEmpty();
         })},
        {"all at once", "лонжерон", "01.03.2011", "31.03.2011", "42", true,
         Expected([&](const TResultRow& r, const QDate& d) {
             return r.Name.startsWith("ЛОНЖЕРОН") && d.isValid() && d >= from && d <= to &&
                    r.DeviceNumber == "00042" && (r.Conclusion == "_" || r.Conclusion.isEmpty());
         })},
        {"nothing found", "нет такого", "", "", "", false, 0},
    };
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_GT(c.Rows, -1);
        Type(c.Search, c.From, c.To, c.Device, c.NoConclusion);
        EXPECT_EQ(P().RowCount(), c.Rows);
        EXPECT_EQ(Bar().CountLabel->text(), english.toString(c.Rows) + " of 65,535");
        // The first row found is current, with its conclusion and picture.
        const TResultRow* current = P().CurrentRow();
        EXPECT_EQ(current != nullptr, c.Rows > 0);
        if (current) {
            EXPECT_EQ(P().DBMemo1->toPlainText(), current->Conclusion);
        }
        EXPECT_EQ(F().PrintToolBut->isEnabled(), c.Rows > 0);
        EXPECT_EQ(F().Results->ExportCsvAction->isEnabled(), c.Rows > 0);
    }
}

TEST_F(ResultsFilterBar, TheKeyboardReachesFiltersAndClearsThem) {
    // Ctrl+F goes to the free text from anywhere in the window.
    P().DBGrid1->setFocus();
    QTest::keyClick(P().DBGrid1, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(Bar().SearchEdit->hasFocus());
    // Typing alone applies once the pause is over.
    QSignalSpy applied(&Bar(), &TResultsFilterBar::FilterChanged);
    TypeText(Bar().SearchEdit, "ЛОНЖЕРОН 7");
    EXPECT_EQ(P().RowCount(), FullTable) << "not a query for each key";
    ASSERT_TRUE(applied.wait(10000));
    EXPECT_EQ(applied.count(), 1);
    const int found =
        Expected([](const TResultRow& r, const QDate&) { return r.Name.startsWith("ЛОНЖЕРОН 7"); });
    EXPECT_EQ(P().RowCount(), found);
    // Tab leads from field to field, then into the grid.
    const std::vector<QWidget*> chain = {Bar().FromEdit, Bar().ToEdit, Bar().DeviceEdit,
                                         Bar().NoConclusionCheck, P().DBGrid1};
    for (QWidget* next : chain) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
    // A date that is no date says so and leaves the rows as they were.
    Bar().FromEdit->setFocus();
    TypeText(Bar().FromEdit, "31.02.2011");
    QTest::keyClick(Bar().FromEdit, Qt::Key_Return);
    EXPECT_EQ(P().RowCount(), found);
    EXPECT_TRUE(Bar().ProblemLabel->isVisible());
    EXPECT_TRUE(Bar().ProblemLabel->text().contains("31.02.2011"))
        << Bar().ProblemLabel->text().toStdString();
    EXPECT_EQ(Bar().CountLabel->text(), QString::number(found) + " of 65,535") << "still the rows shown";
    // Esc in any field empties them all and shows every row.
    Bar().NoConclusionCheck->click();
    QTest::keyClick(Bar().DeviceEdit, Qt::Key_Escape);
    for (QLineEdit* edit : {Bar().SearchEdit, Bar().FromEdit, Bar().ToEdit, Bar().DeviceEdit})
        EXPECT_TRUE(edit->text().isEmpty()) << edit->objectName().toStdString();
    EXPECT_FALSE(Bar().NoConclusionCheck->isChecked());
    EXPECT_EQ(P().RowCount(), FullTable);
    EXPECT_EQ(Bar().CountLabel->text(), "65,535 of 65,535");
    EXPECT_FALSE(Bar().ProblemLabel->isVisible());
}

TEST_F(ResultsFilterBar, TheCountIsWrittenAsTheLanguageWritesNumbers) {
    F().RussianCheck->trigger();
    TStation::Settle();
    Type("лонжерон", "", "", "", false);
    EXPECT_EQ(Bar().CountLabel->text(), QString("6\u00A0553 из 65\u00A0535"));
    F().EnglishCheck->trigger();
    TStation::Settle();
    EXPECT_EQ(Bar().CountLabel->text(), "6,553 of 65,535");
}

// The rows shown, in the order shown, go to the file; a file that cannot be written or an
// export cancelled leaves no file and says so.
TEST_F(ResultsFilterBar, ExportWritesTheRowsShownOrNothing) {
    Type("", "01.03.2011", "31.03.2011", "42", false);
    P().DBGrid1->sortByColumn(TResultsModel::ColName, Qt::DescendingOrder);
    const QStringList shown = GridColumn(TResultsModel::ColName);
    ASSERT_FALSE(shown.isEmpty());
    const QString good = S.Root.filePath("march.csv");
    const QString missingFolder = S.Root.filePath("no such folder/march.csv");
    const QString cancelled = S.Root.filePath("cancelled.csv");
    QString chosen;
    F().Ctx.RunFileDialog = [&chosen](QFileDialog& dialog) {
        dialog.selectFile(chosen);
        return true;
    };
    ASSERT_TRUE(F().FileMenu->actions().contains(F().Results->ExportCsvAction));

    chosen = good;
    F().Results->ExportCsvAction->trigger();
    TStation::Settle();
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), shown.size() + 1);
    EXPECT_TRUE(lines[0].startsWith("Number,ID,Name,DateTime,"));
    for (qsizetype i = 0; i < shown.size(); ++i)
        EXPECT_EQ(lines[i + 1].section(',', 2, 2), shown[i]) << "line " << i + 1;

    {
        TMessageBoxes boxes;
        chosen = missingFolder;
        F().Results->ExportCsvAction->trigger();
        TStation::Settle();
        ASSERT_EQ(boxes.Texts.size(), 1);
        EXPECT_TRUE(boxes.Texts[0].contains("march.csv")) << boxes.Texts[0].toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(missingFolder));

    // A big export cancelled from its progress window: the first look at the events finds Cancel
    // pressed.
    Bar().Clear();
    ASSERT_EQ(P().RowCount(), FullTable);
    chosen = cancelled;
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<QProgressDialog*>(w))
                progress->cancel();
    });
    F().Results->ExportCsvAction->trigger();
    TStation::Settle();
    EXPECT_FALSE(QFileInfo::exists(cancelled));
    EXPECT_TRUE(QDir(S.Root.path()).entryList({"cancelled*"}).isEmpty()) << "no temporary file left behind";
}
