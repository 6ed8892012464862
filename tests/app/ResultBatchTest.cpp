// The results page's commands over several rows: protocols of the rows selected (or of every row
// shown) as one PDF with a page per row, read back with poppler's tools; a run cancelled halfway
// leaves an older file as it was; the preview shows a page per row; and "Same object" lists the
// other inspections of the current row's part in date order beside its C-scan, at one scale.
#include "CscanPair.h"
#include "MessageBoxes.h"
#include "ProtocolBatchDialog.h"
#include "ProtocolReport.h"
#include "ResultPanel.h"
#include "ResultsFilterBar.h"
#include "SameObjectDialog.h"
#include "Station.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QProgressDialog>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QString Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return "<" + program + " failed: " + QString::fromLocal8Bit(p.readAllStandardError()) + ">";
    return QString::fromUtf8(p.readAllStandardOutput());
}

int PdfPages(const QString& pdf) {
    QString info = Run("pdfinfo", {pdf});
    qsizetype at = info.indexOf("Pages:");
    return at < 0 ? -1 : info.mid(at + 6).section('\n', 0, 0).trimmed().toInt();
}

QString PageText(const QString& pdf, int page) {
    return Run("pdftotext",
               {"-enc", "UTF-8", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"})
        .simplified();
}

QString NameOf(int64_t seq) {
    return QString("Деталь №%1 крыла").arg(seq, 2, 10, QChar('0'));
}

// The part inspected three times: rows 3, 9 and 15, on other devices, dates and map sizes.
bool SamePart(int64_t seq) {
    return seq == 3 || seq == 9 || seq == 15;
}

class ResultBatch : public ::testing::Test {
protected:
    ResultBatch() : S("system") {}
    void SetUp() override {
        S.Start();
        F().ProgramPages->setCurrentWidget(F().ImpedanceSheet);
        TStation::Settle();
        TResultsTable* table = F().Results->Session.ProgramTable(0);
        ASSERT_TRUE(table && table->Writable());
        TResultsTransaction tx(table->Connection());
        for (int64_t seq = 1; seq <= 20; ++seq) {
            TResultRow r;
            r.Seq = seq;
            r.RecordKey = QString("key%1").arg(seq);
            r.ID = r.RecordKey;
            r.Number = QString::number(seq);
            r.Name = SamePart(seq) ? QStringLiteral("Лопатка 7") : NameOf(seq);
            const int year = seq == 9 ? 2011 : seq == 15 ? 2013 : 2012;
            r.DateTime = QString("%1.03.%2 10:00:00").arg(seq, 2, 10, QChar('0')).arg(year);
            r.DeviceNumber = seq == 9 ? "00007" : "00042";
            // Row 15's part is four times as wide in millimetres as row 3's.
            r.Width = seq == 15 ? 40 : 10;
            r.Height = 8;
            r.Step = seq == 15 ? 4 : 2;
            r.Image = QByteArray(r.Width * r.Height, char(seq % 3));
            r.Conclusion = "_";
            ASSERT_TRUE(table->Append(r));
        }
        tx.Commit();
        F().Results->RefreshResults();
        ASSERT_EQ(P().RowCount(), 20);
    }

    TMainForm& F() { return S.Form(); }
    TResultPanel& P() { return *F().Panel3; }
    // Selects grid rows first..last (0-based), as a shift-click does.
    void SelectRows(int first, int last) {
        QItemSelection selection(P().DBGrid1->model()->index(first, 0), P().DBGrid1->model()->index(last, 0));
        P().DBGrid1->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
    }
    // Answers the batch dialog with these rows and this output, and the file dialog with path.
    void Answer(const char* rows, const char* output, const QString& path = QString()) {
        F().Results->RunBatchDialog = [rows, output](TProtocolBatchDialog& d) {
            d.findChild<QRadioButton*>(rows)->setChecked(true);
            d.findChild<QRadioButton*>(output)->setChecked(true);
            return true;
        };
        F().Ctx.RunFileDialog = [path](QFileDialog& d) {
            d.selectFile(path);
            return true;
        };
    }

    TStation S;
};

} // namespace

TEST_F(ResultBatch, TwelveSelectedRowsMakeTwelvePagesEachWithItsRowsTitleAndName) {
    SelectRows(4, 15); // Seq 5..16
    ASSERT_EQ(P().SelectedSeqs().size(), 12u);
    const QString pdf = S.Root.filePath("batch.pdf");
    Answer("BatchSelectedRows", "BatchToPdf", pdf);
    ASSERT_TRUE(F().Results->BatchAction->isEnabled());
    F().Results->BatchAction->trigger();
    TStation::Settle();

    ASSERT_EQ(PdfPages(pdf), 12);
    const QString title = MakeProtocolTitle(TProtocolProgram::Impedance).simplified();
    for (int page = 1; page <= 12; ++page) {
        SCOPED_TRACE(page);
        const int64_t seq = page + 4;
        const QString text = PageText(pdf, page);
        EXPECT_TRUE(text.contains(title)) << text.toStdString();
        // Its own row's name and date, and no other row's name.
        EXPECT_TRUE(text.contains(SamePart(seq) ? QStringLiteral("Лопатка 7") : NameOf(seq)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QString("%1.03.").arg(seq, 2, 10, QChar('0')))) << text.toStdString();
        for (int64_t other = 1; other <= 20; ++other) {
            if (other != seq && !SamePart(other)) {
                EXPECT_FALSE(text.contains(NameOf(other))) << other;
            }
        }
    }
    QStringList left = QDir(S.Root.path()).entryList({"batch.pdf*"}, QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList{"batch.pdf"}) << "no temporary file stays";
}

// "Every row shown" after a filter: the rows the filter bar lets through, each on its own page.
TEST_F(ResultBatch, TheRowsAFilterShowsMakeOnePageEach) {
    // 3 to 16 March 2012: rows 3..16 but for row 9 (2011) and row 15 (2013).
    TResultsFilterBar& bar = *P().FilterBar;
    bar.FromEdit->setText("03.03.2012");
    bar.ToEdit->setText("16.03.2012");
    bar.ApplyNow();
    TStation::Settle();
    ASSERT_EQ(P().RowCount(), 12);
    const QString pdf = S.Root.filePath("filtered.pdf");
    Answer("BatchShownRows", "BatchToPdf", pdf);
    F().Results->BatchAction->trigger();
    TStation::Settle();

    ASSERT_EQ(PdfPages(pdf), 12);
    std::vector<int64_t> printed;
    for (int page = 1; page <= 12; ++page) {
        const QString text = PageText(pdf, page);
        for (int64_t seq = 1; seq <= 20; ++seq)
            if (text.contains(QString("%1.03.").arg(seq, 2, 10, QChar('0'))))
                printed.push_back(seq);
    }
    EXPECT_EQ(printed, (std::vector<int64_t>{3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 16}));
}

TEST_F(ResultBatch, ACancelledRunLeavesTheOlderFileAsItWasAndNoOther) {
    const QString pdf = S.Root.filePath("kept.pdf");
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the older protocols");
    }
    Answer("BatchShownRows", "BatchToPdf", pdf);
    // Cancel, as the user presses it, once a few pages are drawn.
    int pagesSeen = 0;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QProgressDialog* d : F().findChildren<QProgressDialog*>("BatchProgress")) {
            pagesSeen = std::max(pagesSeen, d->value());
            if (d->value() >= 5)
                d->cancel();
        }
    });
    watch.start();
    F().Results->BatchAction->trigger();
    TStation::Settle();
    watch.stop();
    EXPECT_GE(pagesSeen, 5);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "the older protocols");
    EXPECT_EQ(QDir(S.Root.path()).entryList({"kept.pdf*"}, QDir::Files | QDir::Hidden),
              QStringList{"kept.pdf"});
}

TEST_F(ResultBatch, ThePreviewOfEveryRowShownHasAPagePerRow) {
    Answer("BatchShownRows", "BatchToPreview");
    int pages = -1;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            // Once every page is drawn: the progress window is gone.
            if (auto* preview = qobject_cast<QPrintPreviewDialog*>(w);
                preview && preview->isVisible() &&
                preview->findChildren<QProgressDialog*>("BatchProgress").isEmpty()) {
                pages = preview->findChild<QPrintPreviewWidget*>()->pageCount();
                preview->reject();
            }
    });
    watch.start();
    F().Results->BatchAction->trigger();
    TStation::Settle();
    EXPECT_EQ(pages, 20);
}

TEST_F(ResultBatch, SameObjectListsTheOtherInspectionsInDateOrderAtOneScale) {
    ASSERT_TRUE(P().SelectSeq(3));
    std::vector<int64_t> others;
    double scales[2] = {0, 0};
    QString rightCaption;
    F().Results->RunSameObjectDialog = [&](TSameObjectDialog& d) {
        d.show();
        TStation::Settle();
        for (const TResultRow& r : d.Others())
            others.push_back(r.Seq);
        EXPECT_EQ(d.RowsList->rowCount(), 2);
        EXPECT_FALSE(d.NoneLabel->isVisible());
        d.RowsList->setCurrentCell(1, 0);
        for (int side = 0; side < 2; ++side)
            scales[side] = d.Pair->Plot(side).PixelsPerMm();
        rightCaption = d.Pair->Caption(1);
        d.reject();
    };
    F().Results->SameObjectAction->trigger();
    // The 2011 inspection on device 7, then the 2013 one; not the current row itself.
    EXPECT_EQ(others, (std::vector<int64_t>{9, 15}));
    EXPECT_TRUE(rightCaption.contains("15")) << rightCaption.toStdString();
    ASSERT_GT(scales[0], 0);
    // Row 15 (160 mm) fills its half; row 3 (20 mm) is drawn at its scale, not blown up to fit.
    EXPECT_NEAR(scales[0], scales[1], 1.0 / 20);

    // A part inspected once: the dialog says so.
    ASSERT_TRUE(P().SelectSeq(4));
    bool saysNone = false;
    F().Results->RunSameObjectDialog = [&](TSameObjectDialog& d) {
        d.show();
        TStation::Settle();
        saysNone = d.Others().empty() && d.NoneLabel->isVisible() && d.NoneLabel->text().contains(NameOf(4));
        d.reject();
    };
    F().Results->SameObjectAction->trigger();
    EXPECT_TRUE(saysNone);
}
