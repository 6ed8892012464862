// Downloading both memories from the production page: the files, the progress window that
// closes itself at 100 %, and failures that are reported and leave no image behind.
#include "FlashImages.h"
#include "LoadArcsForm.h"
#include "MessageBoxes.h"
#include "Station.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QByteArray Bytes(const TSimBytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Closes the progress window as the user does after a failure, once its job has ended and its
// own closing timer has ticked twice without closing it; keeps the total it showed then.
class TCloseAfterJob {
public:
    explicit TCloseAfterJob(TLoadArcsForm& form) {
        // Connected after the window's own handler, so this runs after it on every tick.
        Connection = QObject::connect(&form.SinkCompleteTimer, &QTimer::timeout, [this, &form] {
            if (!form.isVisible() || form.Working() || ++Ticks < 2)
                return;
            Total = form.TotalProgressBar->value();
            ++Closed;
            Ticks = 0;
            form.close();
        });
    }
    ~TCloseAfterJob() { QObject::disconnect(Connection); }
    int Closed = 0;
    int Total = -1;

private:
    QMetaObject::Connection Connection;
    int Ticks = 0;
};

class FlashImagePage : public ::testing::Test {
protected:
    FlashImagePage() : S("demo") {}
    void SetUp() override {
        S.SetIni("Misc/factory", "qrsxt");
        S.SetIni("Misc/Language", 2);
        S.Start();
        Dir = S.Root.filePath("images");
        QDir().mkpath(Dir);
        Page().ImageDirEdit->setText(Dir);
        S.Device().CommandLog.clear();
    }

    TProductionPage& Page() { return *S.Form().DeveloperSheet; }
    TLoadArcsForm& Window() { return *S.Ws->LoadArcsForm; }
    QString Image(int m) { return QString::fromStdString(FlashImagePath(Dir.toStdString(), m)); }
    QStringList Files() { return QDir(Dir).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    TStation S;
    QString Dir;
};

TEST_F(FlashImagePage, BothMemoriesAreSavedAndTheWindowClosesItselfAt100) {
    ASSERT_TRUE(Page().LoadFlashImage->isEnabled());
    // Earlier images are replaced, not appended to.
    for (int m = 0; m < 2; ++m) {
        QFile f(Image(m));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    // Only a safety net: the window must close on its own long before this.
    bool forced = false;
    QTimer::singleShot(60000, &Window(), [&] {
        forced = Window().isVisible();
        Window().close();
    });
    Page().LoadFlashImage->click();
    EXPECT_FALSE(forced);
    EXPECT_FALSE(Window().isVisible());
    EXPECT_EQ(Window().TotalProgressBar->value(), 100);
    EXPECT_EQ(Window().TotalProgressLabel->text(), "Total progress: 100%");
    EXPECT_EQ(Window().CurProgressBar->value(), 100);
    EXPECT_EQ(Files(), QStringList({"ArcFlash0.image", "ArcFlash1.image"}));
    EXPECT_EQ(QFileInfo(Image(0)).size(), 1 << 20);
    EXPECT_EQ(QFileInfo(Image(1)).size(), 8 << 20);
    EXPECT_TRUE(FileBytes(Image(0)) == Bytes(S.Device().Memory[0]));
    EXPECT_TRUE(FileBytes(Image(1)) == Bytes(S.Device().Memory[1]));
    EXPECT_EQ(S.Form().statusBar()->currentMessage(), "Memory images saved in " + Dir);
}

TEST_F(FlashImagePage, AnUnplugInTheMiddleIsReportedAndLeavesNoImage) {
    // Memory 0 (1 MiB) takes 42 transfers: the unplug falls inside memory 1.
    S.Device().Faults = {{TSimFaultKind::Unplug, S.Device().TransferCount() + 60}};
    TMessageBoxes boxes;
    TCloseAfterJob closer(Window());
    Page().LoadFlashImage->click();
    TStation::Settle();
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].startsWith("Device communication error.")) << boxes.Texts[0].toStdString();
    EXPECT_EQ(closer.Closed, 1) << "the window stays open where it stopped";
    EXPECT_EQ(closer.Total, 50);
    EXPECT_EQ(Files(), QStringList());
    EXPECT_NE(S.Form().statusBar()->currentMessage(), "Memory images saved in " + Dir);
    // The unplug, held back while the download ran, is seen afterwards.
    EXPECT_EQ(S.Form().ConnectImageIndex(), 0);
    EXPECT_FALSE(S.Form().TabShown(&Page()));
}

TEST_F(FlashImagePage, AFolderThatCannotTakeTheImagesIsRefusedBeforeTheDeviceIsRead) {
    struct {
        QString Folder;
        QString Text;
    } cases[] = {{"", "Choose the folder for the memory images."},
                 {Dir + "/missing", "The folder for the memory images does not exist:\n" + Dir + "/missing"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Folder.toStdString());
        Page().ImageDirEdit->setText(c.Folder);
        TMessageBoxes boxes;
        TCloseAfterJob closer(Window());
        Page().LoadFlashImage->click();
        TStation::Settle();
        EXPECT_EQ(boxes.Texts, QStringList{c.Text});
        EXPECT_EQ(closer.Closed, 0) << "no progress window";
        EXPECT_TRUE(S.Device().CommandLog.empty());
    }
}

TEST_F(FlashImagePage, TheFolderIsChosenFromWhereTheEditPoints) {
    QString chosen = S.Root.filePath("other");
    QDir().mkpath(chosen);
    QStringList titles, starts;
    bool accept = true;
    S.Form().Ctx.RunFileDialog = [&](QFileDialog& dialog) {
        titles << dialog.windowTitle();
        starts << dialog.directory().absolutePath();
        if (accept)
            dialog.selectFile(chosen);
        return accept;
    };
    Page().SelectImageDirBut->click();
    EXPECT_EQ(Page().ImageDirEdit->text(), chosen);
    accept = false;
    Page().SelectImageDirBut->click();
    EXPECT_EQ(Page().ImageDirEdit->text(), chosen) << "cancelled: the edit keeps its folder";
    EXPECT_EQ(titles, QStringList({"Выберите путь для сохранения образов:))",
                                   "Выберите путь для сохранения образов:))"}));
    EXPECT_EQ(starts, QStringList({Dir, chosen}));
}

} // namespace
