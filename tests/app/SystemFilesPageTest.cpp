// The production page's file-only system work: the loader taken out of a system package and the
// "..." buttons that fill the system software's path edits.
#include "MessageBoxes.h"
#include "ProductionPage.h"
#include "Station.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class SystemFilesPage : public ::testing::Test {
protected:
    SystemFilesPage() : S("demo") {}
    void SetUp() override {
        S.SetIni("Misc/factory", "qrsxt");
        S.SetIni("Misc/Language", 2);
        S.Start();
        S.Device().CommandLog.clear();
        // Each dialog in turn: its title and proposed file are kept, the scripted answer is given.
        S.Form().Ctx.RunFileDialog = [this](QFileDialog& dialog) {
            Titles << dialog.windowTitle();
            QStringList proposed = dialog.selectedFiles();
            Proposed << (proposed.isEmpty() ? QString() : QFileInfo(proposed.first()).fileName());
            if (Answers.isEmpty())
                return false;
            QString answer = Answers.takeFirst();
            if (answer.isEmpty())
                return false;
            dialog.selectFile(answer);
            return true;
        };
    }

    TProductionPage& Page() { return *S.Form().DeveloperSheet; }
    QString Path(const QString& name) { return S.Root.filePath(name); }

    TStation S;
    QStringList Answers, Titles, Proposed;
};

} // namespace

TEST_F(SystemFilesPage, TheLoaderIsSavedUnderThePackagesNameWithLdr) {
    QFile::copy(KESTA_TEST_DATA "/system.spg", Path("fm114.spg"));
    Answers = {Path("fm114.spg"), Path("loader.ldr")};
    TMessageBoxes boxes;
    Page().ExtractLdrBut->click();
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join("|").toStdString();
    EXPECT_EQ(Titles, QStringList({"Выберите файл системного пакета", "Сохранение ldf"}));
    EXPECT_EQ(Proposed.value(1), "fm114.ldr") << "the package's own name would replace the package";
    EXPECT_EQ(FileBytes(Path("loader.ldr")), FileBytes(KESTA_TEST_DATA "/parts/loader.bin"));
    EXPECT_EQ(FileBytes(Path("fm114.spg")), FileBytes(KESTA_TEST_DATA "/system.spg"));
    EXPECT_TRUE(S.Device().CommandLog.empty()) << "the detector is not involved";
}

TEST_F(SystemFilesPage, AnUnreadablePackageEndsWithAMessageAndWritesNothing) {
    QDir().mkpath(Path("folder.spg"));
    for (const QString& package : {Path("missing.spg"), Path("folder.spg")}) {
        SCOPED_TRACE(package.toStdString());
        Titles.clear();
        Answers = {package, Path("loader.ldr")};
        TMessageBoxes boxes;
        Page().ExtractLdrBut->click();
        TStation::Settle();
        ASSERT_EQ(boxes.Texts.size(), 1);
        EXPECT_TRUE(boxes.Texts[0].contains("not found")) << boxes.Texts[0].toStdString();
        EXPECT_EQ(Titles.size(), 1) << "no save dialog";
        EXPECT_FALSE(QFile::exists(Path("loader.ldr")));
    }
    // Cancelling the first dialog ends quietly.
    Answers = {""};
    TMessageBoxes boxes;
    Page().ExtractLdrBut->click();
    TStation::Settle();
    EXPECT_TRUE(boxes.Texts.isEmpty());
}

TEST_F(SystemFilesPage, ChooserButtonsFillTheirEdits) {
    struct TCase {
        const char* Button;
        QLineEdit* Edit;
        QString Title;
        QString File;
    };
    TCase cases[] = {
        {"SetLoaderPathBut", Page().PackageFileEdit, "Выберите файл пакета", "fm.spg"},
        {"SetFPGAFileBut", Page().FPGAFileEdit, "Выберите файл прошивки загрузчика", "cyclone.RBF"},
        {"SetSinkLoaderFileBut", Page().SinkFileEdit, "Выберите файл прошивки загрузчика", "boot.ldr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Button);
        auto* button = Page().findChild<QPushButton*>(c.Button);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isEnabled());
        QFile f(Path(c.File));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        c.Edit->setText("keep.bin");
        Titles.clear();
        Answers = {""};
        button->click();
        EXPECT_EQ(c.Edit->text(), "keep.bin") << "cancelled: the edit keeps its path";
        Answers = {Path(c.File)};
        button->click();
        EXPECT_EQ(QFileInfo(c.Edit->text()).fileName(), c.File);
        EXPECT_EQ(QFileInfo(QDir(S.ProgramDir), c.Edit->text()).absoluteFilePath(),
                  QFileInfo(Path(c.File)).absoluteFilePath());
        EXPECT_EQ(Titles, QStringList({c.Title, c.Title}));
    }
}
