// The device page's package folder: "N updates available" on attach, the Tools menu's choice of
// folder, and "Update all" with its question and its summary, a file spoilt on the shelf included.
#include "MessageBoxes.h"
#include "Station.h"
#include "UpdateAllForm.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

// The test data folder comes from the KESTA_TEST_DATA definition given to the compiler.
const std::string Data = KESTA_TEST_DATA;

// Answers the update-all window at each showing: notes what it said, runs the test's step, presses OK.
class TUpdateAllAnswer {
public:
    // onAsk runs only at the first showing, which is the question, before OK is pressed. A test
    // can use it to change the shelf between the question and the run.
    explicit TUpdateAllAnswer(std::function<void()> onAsk = {}) {
        Timer.setInterval(5);
        QObject::connect(&Timer, &QTimer::timeout, [this, onAsk] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* form = qobject_cast<TUpdateAllForm*>(w);
                if (!form || !form->isVisible())
                    continue;
                QStringList items;
                for (int i = 0; i < form->ItemsList->count(); ++i)
                    items << form->ItemsList->item(i)->text();
                Shown.push_back({form->Label1->text(), items});
                // Shown is appended just before this check, so a size of 1 means the current
                // showing is the first one.
                if (Shown.size() == 1 && onAsk)
                    onAsk();
                // The same press answers the question and closes the summary. With two showings,
                // Shown ends with two entries.
                form->OKBut->click();
            }
        });
        Timer.start();
    }
    struct TShowing {
        QString Label;
        QStringList Items;
    };
    std::vector<TShowing> Shown;

private:
    QTimer Timer;
};

// Each test gets its own shelf under the station's root folder, holding one system package and two
// program packages copied from the test data.
class PackageFolderPage : public ::testing::Test {
protected:
    void SetUp() override {
        Shelf = fs::path(S.Root.path().toStdString()) / "shelf";
        fs::create_directories(Shelf);
        fs::copy_file(Data + "/system.spg", Shelf / "system.spg");
        fs::copy_file(Data + "/impedance-106.pkg", Shelf / "impedance-106.pkg");
        fs::copy_file(Data + "/eddy-110.pkg", Shelf / "eddy-110.pkg");
    }

    // Settings are written before Start, so the first attach already counts the shelf's updates.
    // Without a folder the updates bar stays hidden.
    void Start(bool withFolder) {
        S.SetIni("Misc/Language", 2);
        if (withFolder)
            S.SetIni("Misc/PackageFolder", QString::fromStdString(Shelf.string()));
        S.Start();
    }

    TDevicePage& Page() { return *S.Form().ProgramsSheet; }

    // Id 32 is looked up by a name starting "Impedance" and any other id by one starting "Eddy".
    // It returns the version column of the first matching row, or an empty string.
    QString Version(int id) {
        QTableWidget* list = Page().ProgramListView;
        for (int row = 0; row < list->rowCount(); ++row)
            if (list->item(row, 1)->text().startsWith(id == 32 ? "Impedance" : "Eddy"))
                return list->item(row, 3)->text();
        return {};
    }

    // The "demo" station, whose installed versions the expected "1.13 → 1.14" and "1.05 → 1.06"
    // lines compare against.
    TStation S{"demo"};
    fs::path Shelf;
};

} // namespace

TEST_F(PackageFolderPage, AttachShowsTheCountAndUpdateAllEndsWithItsSummary) {
    Start(true);
    ASSERT_FALSE(Page().UpdatesBar->isHidden());
    EXPECT_EQ(Page().UpdatesLabel->text(), "2 updates available");
    ASSERT_TRUE(Page().UpdateAllBut->isEnabled());

    TUpdateAllAnswer answer;
    Page().UpdateAllBut->click();
    ASSERT_EQ(answer.Shown.size(), 2u) << "the question, then the summary";
    // Only two of the three shelf files are offered, so eddy-110.pkg is not counted as an update
    // here.
    EXPECT_EQ(answer.Shown[0].Items,
              (QStringList{"File manager  1.13 \u2192 1.14  (system.spg)",
                           "Impedance flaw detector  1.05 \u2192 1.06  (impedance-106.pkg)"}));
    EXPECT_EQ(answer.Shown[1].Label, "Updated: 2, failed: 0, skipped: 0");
    ASSERT_GE(answer.Shown[1].Items.size(), 2);
    EXPECT_EQ(answer.Shown[1].Items[0], "Updated: File manager  1.13 \u2192 1.14  (system.spg)");
    // Exactly two backup lines are expected in the summary.
    EXPECT_TRUE(answer.Shown[1].Items.filter("Backup of the removed records: ").size() == 2)
        << answer.Shown[1].Items.join("\n").toStdString();

    EXPECT_EQ(Version(32), "1.06");
    // After the run the folder is checked again. Both offered files are now installed, so nothing
    // remains to offer and the button is disabled.
    EXPECT_EQ(Page().UpdatesLabel->text(), "No updates available") << "looked at again after the run";
    EXPECT_FALSE(Page().UpdateAllBut->isEnabled());
    EXPECT_TRUE(S.Device().Violations.empty());
}

TEST_F(PackageFolderPage, AFileSpoiltOnTheShelfFailsItsUpdateAndTheSummarySaysSo) {
    Start(true);
    ASSERT_EQ(Page().UpdatesLabel->text(), "2 updates available");
    // Between the question and the run someone cuts the impedance package short.
    TUpdateAllAnswer answer([this] { fs::resize_file(Shelf / "impedance-106.pkg", 100); });
    TMessageBoxes boxes;
    Page().UpdateAllBut->click();
    ASSERT_EQ(answer.Shown.size(), 2u);
    EXPECT_EQ(answer.Shown[1].Label, "Updated: 1, failed: 1, skipped: 0");
    QStringList failed = answer.Shown[1].Items.filter("Failed: Impedance flaw detector");
    ASSERT_EQ(failed.size(), 1) << answer.Shown[1].Items.join("\n").toStdString();
    EXPECT_TRUE(answer.Shown[1].Items.filter("The file may be corrupted or is not a packet!").size() == 1)
        << answer.Shown[1].Items.join("\n").toStdString();
    EXPECT_TRUE(boxes.Texts.isEmpty()) << "the summary tells it, not a box of its own";
    EXPECT_EQ(Version(32), "1.05") << "refused before anything of it was written";
    EXPECT_EQ(Page().UpdatesLabel->text(), "No updates available")
        << "the spoilt file is listed as invalid, never offered";
}

TEST_F(PackageFolderPage, TheToolsMenuChoosesTheFolderAndTheSettingKeepsIt) {
    Start(false);
    EXPECT_TRUE(Page().UpdatesBar->isHidden()) << "no folder chosen: nothing to say";
    // The replaced dialog runner checks the title, selects the shelf and returns true to accept
    // it, so no real dialog opens.
    S.Form().Ctx.RunFileDialog = [this](QFileDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Select the package folder");
        dialog.selectFile(QString::fromStdString(Shelf.string()));
        return true;
    };
    S.Form().PackageFolderMenuItem->trigger();
    EXPECT_FALSE(Page().UpdatesBar->isHidden());
    EXPECT_EQ(Page().UpdatesLabel->text(), "2 updates available");
    // Stop comes before reading the setting, so the value is the one the program kept, not one
    // only held by the running window.
    S.Stop();
    EXPECT_EQ(S.Ini("Misc/PackageFolder").toString().toStdString(), Shelf.string());
}
