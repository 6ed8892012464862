// The protocol page as a PDF file, read back with poppler's tools as a reader would see it.
#include "ProtocolReport.h"

#include "Language.h"
#include "ResultsTable.h"

#include "RunCommand.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TResultRow Row20x10() {
    TResultRow row;
    row.Name = QStringLiteral("Обшивка крыла, панель 3");
    row.DeviceNumber = QStringLiteral("00042");
    row.DateTime = QStringLiteral("15.03.2010 10:20:00");
    row.ProbeName = QStringLiteral("ИП-12, 01201");
    row.SliderNum = QStringLiteral("00007");
    row.Width = 20;
    row.Height = 10;
    row.Step = 2;
    row.Image = QByteArray(200, 2);
    row.Conclusion = QStringLiteral("_");
    return row;
}

std::string Quote(const QString& path) {
    return "'" + path.toStdString() + "'";
}

class ProtocolPdf : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    TLanguage Language;

    QString Write(const TProtocolData& data) {
        QString path = Dir.filePath("protocol.pdf");
        QString error;
        EXPECT_TRUE(WriteProtocolPdf(data, path, error)) << error.toStdString();
        return path;
    }
    static std::string Text(const QString& pdf) {
        return RunCommand("pdftotext -enc UTF-8 " + Quote(pdf) + " -").Output;
    }
};

} // namespace

TEST_F(ProtocolPdf, TheTextsFollowTheProgramAndTheLanguage) {
    struct TCase {
        int Language;
        TProtocolProgram Program;
        std::vector<std::string> Texts;
        std::string MapTitle;
    };
    const TCase cases[] = {
        {TLanguage::English,
         TProtocolProgram::Impedance,
         {"KESTA-C, Ultrasonic Flaw Detector, Testing protocol", "Control Result:", "Обшивка крыла, панель 3",
          "Device Serial Number:", "00042", "Control Date:", "15.03.2010 10:20:00", "Probe:", "ИП-12, 01201",
          "Slider:", "00007", "Control result, 20x10 mm", "Conclusion:", "Sign _____________ /____________ /",
          "Print Date :", "kesta-awp.example.org"},
         "Control result, 20x10  mm"},
        {TLanguage::Russian,
         TProtocolProgram::EddyCurrent,
         {"КЕСТА-С, Вихретоковый дефектоскоп, Протокол контроля",
          "Результат контроля:", "Серийный номер прибора:", "Дата контроля:", "Преобразователь:", "Слайдер:",
          "Результат контроля, 20x10 мм", "Заключение:", "Подпись ____________ /____________ /",
          "Дата распечатки:"},
         "Результат контроля, 20x10  мм"},
    };
    for (const TCase& c : cases) {
        Language.Apply(c.Language);
        TProtocolData data = MakeProtocol(c.Program, Row20x10(), QDateTime(QDate(2026, 12, 13), QTime(0, 0)));
        // Two spaces before the unit, whose text begins with one (the PDF reader shows them as one).
        EXPECT_EQ(data.MapTitle.toStdString(), c.MapTitle);
        std::string text = Text(Write(data));
        for (const std::string& t : c.Texts)
            EXPECT_NE(text.find(t), std::string::npos) << t << "\nin:\n" << text;
        // A new row's conclusion prints as it is, on a line of its own.
        EXPECT_NE(text.find("\n_\n"), std::string::npos) << text;
        EXPECT_NE(
            text.find(QLocale::system().toString(QDate(2026, 12, 13), QLocale::ShortFormat).toStdString()),
            std::string::npos);
    }
}

TEST_F(ProtocolPdf, OneA4PageWithTheCscanCopyAndTheConclusionWrappedInItsBox) {
    Language.Apply(TLanguage::English);
    TResultRow row = Row20x10();
    TProtocolData data = MakeProtocol(TProtocolProgram::Impedance, row, QDateTime::currentDateTime());
    data.Conclusion =
        QStringLiteral("Crack at the third rivet of the second row, length about four millimetres; "
                       "the panel is to be repaired before the next flight and inspected again");
    QString pdf = Write(data);

    std::string info = RunCommand("pdfinfo " + Quote(pdf)).Output;
    size_t pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    EXPECT_EQ(std::stoi(info.substr(pages + 6)), 1) << info;
    EXPECT_NE(info.find("(A4)"), std::string::npos) << info;

    // The words come back in their order, over more than one line.
    std::string text = Text(pdf);
    size_t first = text.find("Crack at the third rivet"), last = text.find("inspected again");
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(last, std::string::npos) << text;
    EXPECT_LT(first, last);
    EXPECT_NE(text.substr(first, last - first).find('\n'), std::string::npos) << text;

    // At 96 dpi the picture lies 30 mm - 8 px from the left and 10 mm + 196 + 33 px from the top.
    ASSERT_EQ(
        RunCommand("pdftoppm -r 96 -png -singlefile " + Quote(pdf) + " " + Quote(Dir.filePath("page"))).Exit,
        0);
    QImage page(Dir.filePath("page.png"));
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.size(), QSize(794, 1123));
    const int left = 113 - 8, top = 38 + 196 + 33;
    for (auto [x, y] : {std::pair{left + 5, top + 5}, {left + 150, top + 150}, {left + 300, top + 300}})
        EXPECT_EQ(qGray(page.pixel(x, y)), 0) << x << "," << y;
    EXPECT_EQ(qGray(page.pixel(left + 320, top + 150)), 255);
    EXPECT_EQ(qGray(page.pixel(left - 10, top + 150)), 255);
}

TEST(ProtocolPrintDate, MidnightShowsTheDateAlone) {
    QLocale locale = QLocale::system();
    QDate day(2026, 12, 13);
    EXPECT_EQ(FormatPrintDate(QDateTime(day, QTime(0, 0))), locale.toString(day, QLocale::ShortFormat));
    QString later = FormatPrintDate(QDateTime(day, QTime(0, 0, 1)));
    EXPECT_EQ(later, locale.toString(day, QLocale::ShortFormat) + " " +
                         locale.toString(QTime(0, 0, 1), QLocale::LongFormat));
}

TEST(ProtocolPdfErrors, AnUnwritableFileIsReportedAndLeavesNothing) {
    QString error;
    EXPECT_FALSE(WriteProtocolPdf(TProtocolData(), "/nonexistent-folder/protocol.pdf", error));
    EXPECT_FALSE(error.isEmpty());
}
