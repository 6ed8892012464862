// The C-scan beside the result grid and the protocol commands of the tool bar, on the simulated
// demo detector: the picture follows the current row as the user moves it (click, key release,
// page change) but not a synchronisation; preview, print and PDF export run with the tool bar
// disabled and give it back afterwards; the PDF holds the protocol and its folder is remembered.
#include "CscanImage.h"
#include "Language.h"
#include "LoadArcsForm.h"
#include "MessageBoxes.h"
#include "ProtocolPrinting.h"
#include "ResultPanel.h"
#include "Station.h"

#include <QAction>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The picture and captions the window must show for a stored row.
struct TExpected {
    QImage Picture;
    QString CaptX, CaptY;
};

TExpected Expected(const TResultRow& row) {
    TCscanView view;
    view.Load(row.Width, row.Height, row.Step, row.Image);
    TExpected e;
    e.Picture = view.Picture();
    e.CaptX = view.CaptX();
    e.CaptY = view.CaptY();
    return e;
}

// The text of a PDF as pdftotext reads it, with line breaks and runs of blanks made one space.
QString PdfText(const QString& path) {
    QProcess p;
    p.start("pdftotext", {"-enc", "UTF-8", path, "-"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// Closes the next modal window of type T as the user does, noting whether the main tool bar was
// enabled while it was up and what a message box said.
template <class T> class TCloseWhenShown {
public:
    explicit TCloseWhenShown(QToolBar* bar) {
        Timer.setInterval(5);
        QObject::connect(&Timer, &QTimer::timeout, [this, bar] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<T*>(w);
                if (!dialog || !dialog->isVisible())
                    continue;
                ++Shown;
                BarEnabled = bar->isEnabled();
                if (auto* box = qobject_cast<QMessageBox*>(dialog))
                    Text = box->text();
                dialog->reject();
            }
        });
        Timer.start();
    }
    int Shown = 0;
    bool BarEnabled = true;
    QString Text;

private:
    QTimer Timer;
};

class ResultProtocol : public ::testing::Test {
protected:
    ResultProtocol() : S("demo") {}
    void SetUp() override { S.Start(); }

    TMainForm& F() { return S.Form(); }
    TResultPanel& P() { return *F().Panel3; }
    void ShowPage(QWidget* page) {
        F().ProgramPages->setCurrentWidget(page);
        TStation::Settle();
    }
    void Sync() {
        TMessageBoxes boxes;
        F().SyncToolBut->click();
        TStation::Settle();
    }
    std::vector<TResultRow> Stored(int program) {
        return F().Results->Session.ProgramTable(program)->Rows(true);
    }

    void Click(int row) {
        QTableView* grid = P().DBGrid1;
        QPoint at = grid->visualRect(grid->model()->index(row, 1)).center();
        QPointF global = grid->viewport()->mapToGlobal(QPointF(at));
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &release);
    }
    void Key(QEvent::Type type, int key) {
        QKeyEvent event(type, key, Qt::NoModifier);
        QApplication::sendEvent(P().DBGrid1, &event);
    }
    // The window shows this row's picture and captions.
    void ExpectShows(const TResultRow& row) {
        TExpected e = Expected(row);
        EXPECT_TRUE(P().CscanImage->Picture() == e.Picture) << row.Name.toStdString();
        // On the screen the same painter draws the row's cells at the map's size.
        const QRect map = P().CscanImage->Plot().Map();
        TCscanView scaled;
        scaled.Load(row.Width, row.Height, row.Step, row.Image);
        EXPECT_TRUE(P().CscanImage->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(map) ==
                    scaled.Picture(map.size()));
        EXPECT_EQ(P().CaptXLabel->text().toStdString(), e.CaptX.toStdString());
        EXPECT_EQ(P().CaptYLabel->text().toStdString(), e.CaptY.toStdString());
    }
    std::vector<QWidget*> ProtocolCommands() {
        return {F().PrintPreviewToolBut, F().PrintToolBut, F().ExportPdfToolBut};
    }

    TStation S;
};

} // namespace

TEST_F(ResultProtocol, ThePictureAndCaptionsSitAtTheirPlacesBesideTheGrid) {
    ShowPage(F().ImpedanceSheet);
    QWidget* panel = &P();
    auto at = [panel](QWidget* w) { return QRect(w->mapTo(panel, QPoint(0, 0)), w->size()); };
    // The grid on the left, the picture to its right with the width caption right-aligned above
    // its right end and the height caption below its left end.
    const QRect image = at(P().CscanImage);
    const QRect picture = P().CscanImage->Plot().Map().translated(image.topLeft());
    EXPECT_LT(at(P().DBGrid1).right(), image.left());
    EXPECT_EQ(at(P().CaptXLabel).size(), QSize(72, 13));
    EXPECT_EQ(at(P().CaptXLabel).right(), picture.right());
    EXPECT_LE(at(P().CaptXLabel).bottom(), picture.top());
    EXPECT_EQ(at(P().CaptYLabel).size(), QSize(82, 13));
    EXPECT_EQ(at(P().CaptYLabel).left(), picture.left());
    EXPECT_GE(at(P().CaptYLabel).top(), picture.bottom());
    EXPECT_LE(at(P().CaptYLabel).bottom(), image.bottom()) << "inside the panel";
    EXPECT_TRUE(P().CaptXLabel->alignment() & Qt::AlignRight);
    EXPECT_TRUE(P().CscanImage->isVisible());
    EXPECT_EQ(P().CscanImage->Picture().size(), QSize(305, 305));
    // An empty table: background and grid, and sizes of nothing.
    EXPECT_EQ(P().CaptXLabel->text(), QStringLiteral("0 мм"));
    EXPECT_EQ(P().CaptYLabel->text(), QStringLiteral("0 мм"));
}

TEST_F(ResultProtocol, ThePictureFollowsClicksKeyReleasesAndPageChangesButNotTheSynchronisation) {
    ShowPage(F().ImpedanceSheet);
    int draws = 0;
    QObject::connect(P().CscanImage, &TCscanImage::CaptionsChanged, [&draws] { ++draws; });
    const QImage empty = P().CscanImage->Picture();

    Sync();
    std::vector<TResultRow> impedance = Stored(0), eddy = Stored(1);
    ASSERT_GE(impedance.size(), 3u);
    ASSERT_FALSE(eddy.empty());
    ASSERT_FALSE(Expected(impedance[0]).Picture == Expected(impedance[1]).Picture);
    // The rows were read anew and the last one is current, yet the picture is the one drawn before.
    ASSERT_EQ(P().CurrentRow()->Seq, impedance.back().Seq);
    EXPECT_EQ(draws, 0);
    EXPECT_TRUE(P().CscanImage->Picture() == empty);
    EXPECT_EQ(P().CaptXLabel->text(), QStringLiteral("0 мм"));
    // So the protocol does not copy that picture: it would carry another record's map.
    EXPECT_TRUE(P().CurrentRowPicture().isNull());

    Click(0);
    EXPECT_EQ(draws, 1);
    ExpectShows(impedance[0]);
    EXPECT_TRUE(P().CurrentRowPicture() == Expected(impedance[0]).Picture);

    // Arrow down: the row moves when the key goes down, the picture when it comes up.
    P().DBGrid1->setFocus();
    Key(QEvent::KeyPress, Qt::Key_Down);
    ASSERT_EQ(P().CurrentRow()->Seq, impedance[1].Seq);
    Key(QEvent::KeyRelease, Qt::Key_Down);
    ExpectShows(impedance[1]);
    // Any key released in the grid redraws, also one that moves nothing.
    int before = draws;
    Key(QEvent::KeyRelease, Qt::Key_Shift);
    EXPECT_EQ(draws, before + 1);

    // A page change draws the current row of the page's table.
    ShowPage(F().EddyCurrentSheet);
    ExpectShows(eddy[0]);
    ShowPage(F().ImpedanceSheet);
    ExpectShows(impedance[0]);

    // A second synchronisation adds nothing and draws nothing.
    before = draws;
    Sync();
    EXPECT_EQ(draws, before);
    ExpectShows(impedance[0]);
}

TEST_F(ResultProtocol, TheProtocolCommandsNeedARowOnTheShownPage) {
    ShowPage(F().ImpedanceSheet);
    for (QWidget* w : ProtocolCommands())
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(F().ExportPdfMenuItem->isEnabled());
    // The synchronisation brings rows to the page shown: the commands can be used at once.
    Sync();
    ASSERT_GT(P().RowCount(), 0);
    for (QWidget* w : ProtocolCommands())
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(F().ExportPdfMenuItem->isEnabled());
    ShowPage(F().ProgramsSheet);
    for (QWidget* w : ProtocolCommands())
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(F().ExportPdfMenuItem->isEnabled());
    // The last row deleted: nothing left to print.
    ShowPage(F().EddyCurrentSheet);
    TMessageBoxes yes(QMessageBox::Yes);
    while (P().RowCount() > 0) {
        int rows = P().RowCount();
        P().DeleteCurrentRow();
        ASSERT_EQ(P().RowCount(), rows - 1);
    }
    for (QWidget* w : ProtocolCommands())
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(F().ExportPdfMenuItem->isEnabled());
}

TEST_F(ResultProtocol, PdfExportWritesTheProtocolAndRemembersItsFolder) {
    Sync();
    QDir root(S.Root.path());
    root.mkpath("protocols/ru");
    root.mkpath("protocols/en");
    struct TCase {
        const char* Name;
        QWidget* Page;
        int Language;
        QString Folder;
        QString Title;
        bool FromMenu;
    } cases[] = {
        {"eddy current, Russian, tool button", F().EddyCurrentSheet, TLanguage::Russian,
         root.filePath("protocols/ru"),
         QStringLiteral("КЕСТА-С, Вихретоковый дефектоскоп, Протокол контроля"), false},
        {"impedance, English, menu item", F().ImpedanceSheet, TLanguage::English,
         root.filePath("protocols/en"), "KESTA-C, Ultrasonic Flaw Detector, Testing protocol", true},
    };
    QString openedIn;
    bool barEnabled = true;
    QString answer;
    F().Ctx.RunFileDialog = [&](QFileDialog& dialog) {
        openedIn = dialog.directory().absolutePath();
        barEnabled = F().MainToolBar->isEnabled();
        dialog.selectFile(answer);
        return true;
    };
    QString previousFolder;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        F().ChangeLangClick(c.Language);
        TStation::Settle();
        ShowPage(c.Page);
        Click(1);
        const TResultRow row = *P().CurrentRow();
        answer = QDir(c.Folder).filePath("protocol.pdf");
        barEnabled = true;
        if (c.FromMenu)
            F().ExportPdfMenuItem->trigger();
        else
            F().ExportPdfToolBut->click();
        TStation::Settle();
        EXPECT_FALSE(barEnabled) << "the tool bar is disabled while the protocol is made";
        EXPECT_TRUE(F().MainToolBar->isEnabled());
        if (!previousFolder.isEmpty()) {
            EXPECT_EQ(openedIn.toStdString(), previousFolder.toStdString());
        }
        ASSERT_TRUE(QFileInfo(answer).size() > 0);
        QString text = PdfText(answer);
        EXPECT_TRUE(text.contains(c.Title)) << text.toStdString();
        EXPECT_TRUE(text.contains(row.Name)) << text.toStdString();
        EXPECT_TRUE(text.contains(row.DateTime)) << text.toStdString();
        EXPECT_EQ(S.Ini(ProtocolPdfFolderKey).toString().toStdString(), c.Folder.toStdString());
        previousFolder = c.Folder;
    }

    // Cancelled: nothing written, the folder kept, the tool bar back.
    F().Ctx.RunFileDialog = [&](QFileDialog&) { return false; };
    F().ExportPdfToolBut->click();
    TStation::Settle();
    EXPECT_TRUE(F().MainToolBar->isEnabled());
    EXPECT_EQ(S.Ini(ProtocolPdfFolderKey).toString().toStdString(), previousFolder.toStdString());

    // The window's own settings, written at its closing, keep the folder; the next run starts there.
    S.Stop();
    EXPECT_EQ(S.Ini(ProtocolPdfFolderKey).toString().toStdString(), previousFolder.toStdString());
    S.Start();
    ShowPage(F().ImpedanceSheet);
    openedIn.clear();
    answer = QDir(previousFolder).filePath("again.pdf");
    F().Ctx.RunFileDialog = [&](QFileDialog& dialog) {
        openedIn = dialog.directory().absolutePath();
        dialog.selectFile(answer);
        return true;
    };
    F().ExportPdfToolBut->click();
    TStation::Settle();
    EXPECT_EQ(openedIn.toStdString(), previousFolder.toStdString());
    EXPECT_TRUE(QFileInfo::exists(answer));
}

TEST_F(ResultProtocol, PreviewAndPrintRunWithTheToolBarDisabledAndPrintingWithoutAPrinterSaysSo) {
    ShowPage(F().ImpedanceSheet);
    Sync();
    ASSERT_TRUE(F().PrintPreviewToolBut->isEnabled());
    {
        TCloseWhenShown<QPrintPreviewDialog> preview(F().MainToolBar);
        F().PrintPreviewToolBut->click();
        TStation::Settle();
        EXPECT_EQ(preview.Shown, 1);
        EXPECT_FALSE(preview.BarEnabled);
    }
    EXPECT_TRUE(F().MainToolBar->isEnabled());

    F().Results->DefaultPrinter = [] { return QPrinterInfo(); };
    {
        TCloseWhenShown<QMessageBox> box(F().MainToolBar);
        F().PrintToolBut->click();
        TStation::Settle();
        EXPECT_EQ(box.Shown, 1);
        EXPECT_FALSE(box.BarEnabled);
        EXPECT_EQ(box.Text,
                  QStringLiteral("Принтер не найден. Установите принтер или сохраните протокол в PDF."));
    }
    EXPECT_TRUE(F().MainToolBar->isEnabled());
    EXPECT_TRUE(F().PrintToolBut->isEnabled());
}
