// Installing, updating and removing programs and the production page's defragmentation, driven
// through the window's buttons on a simulated detector.
#include "CmdHeader.h"
#include "DefragForm.h"
#include "MessageBoxes.h"
#include "ProgressForm1.h"
#include "Station.h"
#include "UpdateProgForm.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

const QString Data = QStringLiteral(KESTA_TEST_DATA);

// Answers the update dialog when it shows: OK with the box as given, or the close box.
class TUpdateAnswer {
public:
    // Ok presses the dialog's OK button. CloseBox closes the window, which the program treats as
    // declining.
    enum TKind { Ok, CloseBox };
    TUpdateAnswer(TKind kind, bool keep) {
        Timer.setInterval(5);
        QObject::connect(&Timer, &QTimer::timeout, [this, kind, keep] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* form = qobject_cast<TUpdateProgForm*>(w);
                if (!form || !form->isVisible())
                    continue;
                // The label and the box's state are recorded before setKeep changes the box.
                // BoxWasTicked therefore shows how the dialog arrived at each showing.
                Texts << form->Label1->text();
                BoxWasTicked << form->SaveArcsSettings->isChecked();
                form->SaveArcsSettings->setChecked(keep);
                if (kind == Ok)
                    form->OKBut->click();
                else
                    form->close();
            }
        });
        Timer.start();
    }
    QStringList Texts;
    QList<bool> BoxWasTicked;

private:
    QTimer Timer;
};

class ProgramOperations : public ::testing::Test {
protected:
    void SetUp() override {
        S.SetIni("Misc/factory", "qrsxt");
        S.SetIni("Misc/Language", 2);
        S.Start();
        S.Device().CommandLog.clear();
    }

    // The file dialog hands out these files one after another, then is cancelled.
    void OfferFiles(QStringList files) {
        // The lambda is mutable so takeFirst consumes its own copy of the list. Every call records
        // the dialog's title, and returning false once the list is empty stands for Cancel.
        S.Form().Ctx.RunFileDialog = [this, files](QFileDialog& dialog) mutable {
            Titles << dialog.windowTitle();
            if (files.isEmpty())
                return false;
            dialog.selectFile(files.takeFirst());
            return true;
        };
    }

    std::vector<uint16_t> Commands() {
        std::vector<uint16_t> cmds;
        for (const TCmdHeader& h : S.Device().CommandLog)
            cmds.push_back(h.Cmd);
        return cmds;
    }

    QString Cell(int row, int column) {
        return S.Form().ProgramsSheet->ProgramListView->item(row, column)->text();
    }

    TStation S;
    QStringList Titles;
};

TEST_F(ProgramOperations, InstallThenUpdateKeepingDataThroughTheButtons) {
    TMainForm& f = S.Form();
    ASSERT_TRUE(f.ProgramsSheet->LoadProgToolBut->isEnabled());
    OfferFiles({Data + "/impedance-100.pkg"});
    f.ProgramsSheet->LoadProgToolBut->click();
    ASSERT_EQ(f.ProgramsSheet->ProgramListView->rowCount(), 1);
    EXPECT_EQ(Cell(0, 3), "1.00");
    // Only the first recorded title is checked here.
    EXPECT_EQ(Titles.first(), "Select package file");
    EXPECT_EQ(f.Ctx.LastPackagePath, Data + "/impedance-100.pkg")
        << "outside the program folder it stays absolute";
    std::vector<uint16_t> cmds = Commands();
    // The install's exchange must be bracketed by the begin and end commands.
    EXPECT_EQ(cmds.front(), CmdBeginExchange);
    EXPECT_EQ(cmds.back(), CmdEndExchange);

    // The update dialog's close box declines, and the file dialog opens again.
    {
        TUpdateAnswer answer(TUpdateAnswer::CloseBox, true);
        OfferFiles({Data + "/impedance-105.pkg"});
        f.ProgramsSheet->LoadProgToolBut->click();
        ASSERT_EQ(answer.Texts.size(), 1);
        // One title comes from the first install. In this block, one dialog hands out 1.05, the
        // update is declined, and the dialog opens once more and is cancelled with an empty list.
        // That makes three.
        EXPECT_EQ(Titles.size(), 3) << "declining returns to the file dialog";
        EXPECT_EQ(Cell(0, 3), "1.00");
    }
    TUpdateAnswer answer(TUpdateAnswer::Ok, true);
    TMessageBoxes boxes;
    OfferFiles({Data + "/impedance-105.pkg"});
    f.ProgramsSheet->LoadProgToolBut->click();
    ASSERT_EQ(answer.Texts.size(), 1);
    EXPECT_EQ(answer.Texts[0],
              "Package \"Impedance flaw detector v1.00\" is already installed! Update to version 1.05?");
    // The keep-data box was ticked when the dialog came up, before TUpdateAnswer set it.
    EXPECT_TRUE(answer.BoxWasTicked[0]) << "ticked at every showing";
    ASSERT_EQ(f.ProgramsSheet->ProgramListView->rowCount(), 1);
    EXPECT_EQ(Cell(0, 3), "1.05");
    ASSERT_EQ(boxes.Texts.size(), 1);
    // A kept-data update reports a backup of the removed records in a single box.
    EXPECT_TRUE(boxes.Texts[0].startsWith("Backup of the removed records: ")) << boxes.Texts[0].toStdString();
    EXPECT_TRUE(S.Device().Violations.empty());
}

TEST_F(ProgramOperations, RemovalAsksAndListsWhatIsLeft) {
    TMainForm& f = S.Form();
    OfferFiles({Data + "/impedance-100.pkg"});
    f.ProgramsSheet->LoadProgToolBut->click();
    OfferFiles({Data + "/eddy-110.pkg"});
    f.ProgramsSheet->LoadProgToolBut->click();
    ASSERT_EQ(f.ProgramsSheet->ProgramListView->rowCount(), 2);
    {
        // No row is selected yet. Cancelling the removal question must leave both programs listed.
        TMessageBoxes cancel(QMessageBox::Cancel);
        f.ProgramsSheet->RemoveProgToolBut->click();
        EXPECT_EQ(f.ProgramsSheet->ProgramListView->rowCount(), 2);
        ASSERT_EQ(cancel.Texts.size(), 1);
    }
    f.ProgramsSheet->ProgramListView->selectRow(1);
    QString name = Cell(1, 1);
    TMessageBoxes ok;
    f.ProgramsSheet->RemoveProgToolBut->click();
    ASSERT_GE(ok.Texts.size(), 1);
    // The confirmation names the program in the selected row, and that program is the one that
    // disappears from the list.
    EXPECT_TRUE(ok.Texts[0].contains(name));
    ASSERT_EQ(f.ProgramsSheet->ProgramListView->rowCount(), 1);
    EXPECT_NE(Cell(0, 1), name);
    EXPECT_EQ(f.ProgramsSheet->ProgTotalLable->text(), "1");
}

TEST_F(ProgramOperations, DefragmentationButtonFollowsTheDeviceAndReloads) {
    TMainForm& f = S.Form();
    OfferFiles({Data + "/impedance-100.pkg"});
    f.ProgramsSheet->LoadProgToolBut->click();
    {
        // Updating without keeping data leaves the old records dead. The assertion below relies on
        // this: free space then exceeds the tail.
        TUpdateAnswer answer(TUpdateAnswer::Ok, false);
        TMessageBoxes boxes;
        OfferFiles({Data + "/impedance-105.pkg"});
        f.ProgramsSheet->LoadProgToolBut->click();
    }
    ASSERT_GT(f.Detector().Programs.Space().Free, f.Detector().Programs.Space().Tail)
        << "the update left dead records";
    // A 64 KiB step makes the simulated defragmentation report progress in stages. The test
    // expects at least two progress polls and one programs-changed notice.
    S.Device().Settings.DefragStepBytes = 64 * 1024;
    S.Device().CommandLog.clear();
    f.DeveloperSheet->DefragTestBut->click();
    // The progress form is hidden once the run ends, with its total at 100%.
    EXPECT_FALSE(f.Ctx.DefragForm->isVisible());
    // After defragmentation, every free byte lies in the tail, since no dead records are left.
    EXPECT_EQ(f.Detector().Programs.Space().Free, f.Detector().Programs.Space().Tail);
    std::vector<uint16_t> cmds = Commands();
    EXPECT_EQ(cmds.front(), CmdStartDefrag);
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), CmdProgramsChanged), 1);
    EXPECT_GE(std::count(cmds.begin(), cmds.end(), CmdGetDefragProgress), 2);
    EXPECT_EQ(f.Ctx.DefragForm->TotalProgressLabel->text(), "Total progress: 100%");
}

} // namespace
