// A tool button that cannot be pressed looks grey; the connection lamp keeps its colour.
#include "Icons.h"

#include <QColor>
#include <QImage>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The strongest colour among the visible pixels, 0 (grey) to 255.
int MostSaturated(const QImage& image) {
    QImage img = image.convertToFormat(QImage::Format_ARGB32);
    int most = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            QColor c = QColor::fromRgba(img.pixel(x, y));
            if (c.alpha() > 32)
                most = std::max(most, c.hsvSaturation());
        }
    return most;
}

int MeanAlpha(const QImage& image) {
    QImage img = image.convertToFormat(QImage::Format_ARGB32);
    long sum = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            sum += qAlpha(img.pixel(x, y));
    return int(sum / std::max<qsizetype>(1, qsizetype(img.width()) * img.height()));
}

} // namespace

TEST(ToolIcons, ADisabledToolButtonIsGreyAndFaded) {
    // Every picture a clickable tool button carries, including those whose disabled list entry
    // names the full-colour image itself (add_database, UpdateFileManager, Save, Help).
    QStringList names = ProgramImageNames + MainToolImageNames.mid(2);
    names << "WriteToDevice"
          << "ExportPdf";
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QToolButton button;
        button.setIconSize(QSize(32, 32));
        button.setIcon(ToolIcon(DrawIcon(name)));
        button.setEnabled(false);
        QImage normal = button.icon().pixmap(button.iconSize(), QIcon::Normal).toImage();
        QImage disabled = button.icon().pixmap(button.iconSize(), QIcon::Disabled).toImage();
        EXPECT_NE(disabled, normal);
        EXPECT_LE(MostSaturated(disabled), 8);
        EXPECT_LT(MeanAlpha(disabled), MeanAlpha(normal));
        // As the button is drawn: no colour anywhere on it.
        EXPECT_LE(MostSaturated(button.grab().toImage()), 8);
        button.setEnabled(true);
        EXPECT_GT(MostSaturated(button.grab().toImage()), 64) << "the enabled button shows its colours";
    }
}

TEST(ToolIcons, TheConnectionLampKeepsItsColourWhileDisabled) {
    for (const char* name : {"red_button", "green_button"}) {
        QToolButton lamp;
        lamp.setIconSize(QSize(32, 32));
        lamp.setIcon(IndicatorIcon(DrawIcon(name)));
        lamp.setEnabled(false);
        EXPECT_EQ(lamp.icon().pixmap(lamp.iconSize(), QIcon::Disabled).toImage(),
                  lamp.icon().pixmap(lamp.iconSize(), QIcon::Normal).toImage())
            << name;
        EXPECT_GT(MostSaturated(lamp.grab().toImage()), 128) << name;
    }
}
