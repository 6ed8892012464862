// The C-scan picture of the results pages and the protocol's PDF export from the window.
#include "CscanImage.h"
#include "Language.h"
#include "ProtocolPrinting.h"
#include "ResultsTable.h"

#include <QApplication>
#include <QFileDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Builds a result row whose image is width × height bytes, all equal to value. For example,
// Row(20, 10, 2, 2) gives 200 bytes of 2.
TResultRow Row(int width, int height, int step, char value) {
    TResultRow row;
    row.Name = QStringLiteral("Панель 3");
    row.Width = width;
    row.Height = height;
    row.Step = step;
    row.Image = QByteArray(width * height, value);
    row.Conclusion = QStringLiteral("_");
    return row;
}

// Answers the next save dialog with a file name, and keeps the folder it opened in.
class TSaveDialogAnswer {
public:
    // The timer fires every 5 ms while the modal dialog runs its own event loop. Each visible file
    // dialog has its folder recorded, gets the file selected and is accepted. The timer runs until
    // the object is destroyed.
    explicit TSaveDialogAnswer(QString file) {
        Timer.setInterval(5);
        QObject::connect(&Timer, &QTimer::timeout, [this, file] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                if (dialog && dialog->isVisible()) {
                    OpenedIn = dialog->directory().absolutePath();
                    dialog->selectFile(file);
                    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
                }
            }
        });
        Timer.start();
    }
    // Folder of the last dialog answered; empty until one is.
    QString OpenedIn;

private:
    QTimer Timer;
};

} // namespace

TEST(CscanImage, ShowsThePaintersPictureAndFollowsTheRowAndTheLanguage) {
    TLanguage language;
    language.Apply(TLanguage::English);
    TCscanImage image;
    image.resize(420, 380);
    // The picture stays 305 × 305 whatever the widget's size.
    EXPECT_EQ(image.Picture().size(), QSize(305, 305)) << "the picture the protocol copies";
    std::vector<std::pair<QString, QString>> captions;
    QObject::connect(&image, &TCscanImage::CaptionsChanged, [&captions](const QString& x, const QString& y) {
        captions.push_back({x, y});
    });

    // 20 cells at step 2 make 40 mm across and 10 cells make 20 mm down, hence the captions and
    // the 2.0 ratio of the map.
    TResultRow row = Row(20, 10, 2, 2);
    image.ShowCurrentCscan(&row, {});
    TCscanView view;
    view.Load(20, 10, 2, row.Image);
    EXPECT_TRUE(image.Picture() == view.Picture());
    // On the screen the same cells at the map's size, the part's proportions kept.
    const QRect map = image.Plot().Map();
    EXPECT_NEAR(double(map.width()) / map.height(), 2.0, 0.02);
    // The grab is converted to RGB32 so it can be compared pixel for pixel with the view's picture
    // at the map's size.
    EXPECT_TRUE(image.grab().toImage().convertToFormat(QImage::Format_RGB32).copy(map) ==
                view.Picture(map.size()));
    ASSERT_EQ(captions.size(), 1);
    EXPECT_EQ(captions.back().first, "40 mm");
    EXPECT_EQ(captions.back().second, "20 mm");

    // The image read apart from the row is used when the row holds none.
    TResultRow bare = Row(1, 1, 5, 0);
    bare.Image.clear();
    image.ShowCurrentCscan(&bare, QByteArray(1, 2));
    EXPECT_EQ(image.Picture().pixel(160, 160), qRgb(0, 0, 0));

    language.Apply(TLanguage::Russian);
    // Delivers the posted language-change event before the captions are read. The 5 mm caption
    // comes from the bare row: 1 cell × step 5.
    QApplication::sendPostedEvents();
    EXPECT_EQ(captions.back().first, QStringLiteral("5 мм"));

    // With no row the captions fall back to 0 and the picture turns white.
    image.ShowCurrentCscan(nullptr, {});
    EXPECT_EQ(captions.back().first, QStringLiteral("0 мм"));
    EXPECT_EQ(image.Picture().pixel(160, 160), qRgb(255, 255, 255));
}

TEST(ProtocolExport, WritesThePdfWhereTheUserChoseAndStartsThereNextTime) {
    TLanguage language;
    language.Apply(TLanguage::English);
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("protocols");
    // Settings live in the temporary folder, so the stored folder key affects no other run.
    QSettings settings(dir.filePath("settings.ini"), QSettings::IniFormat);
    TResultRow row = Row(2, 2, 1, 1);
    TCscanImage image;
    image.ShowCurrentCscan(&row, {});
    TProtocolData data = WindowProtocol(TProtocolProgram::Impedance, row, image.Picture());
    EXPECT_TRUE(data.Map == image.Picture());

    const QString first = dir.filePath("protocols/first.pdf");
    {
        // Scoped so this answer's timer stops before the next export opens its dialog.
        TSaveDialogAnswer answer(first);
        ASSERT_TRUE(ExportProtocolPdf(nullptr, settings, data));
    }
    EXPECT_TRUE(QFileInfo(first).size() > 0);
    // The key holds the folder of the chosen file, not the file itself.
    EXPECT_EQ(settings.value(ProtocolPdfFolderKey).toString(), dir.filePath("protocols"));
    {
        TSaveDialogAnswer answer(dir.filePath("protocols/second.pdf"));
        ASSERT_TRUE(ExportProtocolPdf(nullptr, settings, data));
        EXPECT_EQ(answer.OpenedIn, dir.filePath("protocols"));
    }
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("protocols/second.pdf")));
}
