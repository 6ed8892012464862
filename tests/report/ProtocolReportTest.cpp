// The protocol page as a PDF file, read back with poppler's tools as a reader would see it.
#include "ProtocolReport.h"

#include "CscanView.h"
#include "Language.h"
#include "ResultsTable.h"
#include "Texts.h"

#include "RunCommand.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The row has 20 by 10 cells at a 2 mm step and 200 image bytes, all of value 2. The Cyrillic name
// and probe check that non-Latin text reaches the PDF.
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

    // Every call writes the same file name in Dir, replacing the last one. On failure the error
    // text is reported, but the path is still returned.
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
        std::string Date;
    };
    const TCase cases[] = {
        {TLanguage::English,
         TProtocolProgram::Impedance,
         {"KESTA-C, Ultrasonic Flaw Detector, Testing protocol", "Control Result:", "Обшивка крыла, панель 3",
          "Device Serial Number:", "00042", "Control Date:", "15.03.2010 10:20:00", "Probe:", "ИП-12, 01201",
          "Slider:", "00007", "Control result, 40x20 mm", "Conclusion:", "Sign _____________ /____________ /",
          "Print Date :"},
         "Control result, 40x20 mm",
         "13/12/2026"},
        {TLanguage::Russian,
         TProtocolProgram::EddyCurrent,
         {"КЕСТА-С, Вихретоковый дефектоскоп, Протокол контроля",
          "Результат контроля:", "Серийный номер прибора:", "Дата контроля:", "Преобразователь:", "Слайдер:",
          "Результат контроля, 40x20 мм", "Заключение:", "Подпись ____________ /____________ /",
          "Дата распечатки:"},
         "Результат контроля, 40x20 мм",
         "13.12.2026"},
    };
    for (const TCase& c : cases) {
        // The language is applied before MakeProtocol and the write, so both use the case's
        // language.
        Language.Apply(c.Language);
        // Midnight is chosen as the print time, so the date prints alone: "13/12/2026" in English,
        // "13.12.2026" in Russian.
        TProtocolData data = MakeProtocol(c.Program, Row20x10(), QDateTime(QDate(2026, 12, 13), QTime(0, 0)));
        // 20 x 10 cells at a step of 2 mm: the part's size, as the window's captions give it.
        EXPECT_EQ(data.MapTitle.toStdString(), c.MapTitle);
        std::string text = Text(Write(data));
        for (const std::string& t : c.Texts)
            EXPECT_NE(text.find(t), std::string::npos) << t << "\nin:\n" << text;
        // A new row's conclusion prints as it is, on a line of its own.
        EXPECT_NE(text.find("\n_\n"), std::string::npos) << text;
        EXPECT_NE(text.find(c.Date), std::string::npos) << text;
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

    // pdfinfo shows the page size name in parentheses, e.g. "(A4)".
    std::string info = RunCommand("pdfinfo " + Quote(pdf)).Output;
    size_t pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    // The offset 6 skips "Pages:".
    EXPECT_EQ(std::stoi(info.substr(pages + 6)), 1) << info;
    EXPECT_NE(info.find("(A4)"), std::string::npos) << info;

    // The words come back in their order, over more than one line.
    std::string text = Text(pdf);
    size_t first = text.find("Crack at the third rivet"), last = text.find("inspected again");
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(last, std::string::npos) << text;
    EXPECT_LT(first, last);
    // A newline between the conclusion's first and last words shows that it wrapped.
    EXPECT_NE(text.substr(first, last - first).find('\n'), std::string::npos) << text;

    // At 96 dpi the picture lies 30 mm - 8 px from the left and 10 mm + 196 + 33 px from the top.
    ASSERT_EQ(
        RunCommand("pdftoppm -r 96 -png -singlefile " + Quote(pdf) + " " + Quote(Dir.filePath("page"))).Exit,
        0);
    QImage page(Dir.filePath("page.png"));
    ASSERT_FALSE(page.isNull());
    // A4, 210 by 297 mm, at 96 dpi is 794 by 1123 pixels.
    EXPECT_EQ(page.size(), QSize(794, 1123));
    // At 96 dpi, 113 px is 30 mm and 38 px is 10 mm.
    const int left = 113 - 8, top = 38 + 196 + 33;
    // Three points down the picture's diagonal must be black.
    for (auto [x, y] : {std::pair{left + 5, top + 5}, {left + 150, top + 150}, {left + 300, top + 300}})
        EXPECT_EQ(qGray(page.pixel(x, y)), 0) << x << "," << y;
    // A point 320 px right of the picture's left edge and one 10 px left of it must both be white.
    // Together with the black point at +300, this puts the picture's width between 300 and 320 px.
    EXPECT_EQ(qGray(page.pixel(left + 320, top + 150)), 255);
    EXPECT_EQ(qGray(page.pixel(left - 10, top + 150)), 255);
}

TEST(ProtocolMapTitle, GivesThePartsSizeInMillimetresAsTheWindowsCaptionsDo) {
    struct TCase {
        int Width, Height, Step;
        const char* Russian;
        const char* English;
    };
    const TCase cases[] = {
        {48, 32, 2, "Результат контроля, 96x64 мм", "Control result, 96x64 mm"},
        {20, 10, 1, "Результат контроля, 20x10 мм", "Control result, 20x10 mm"},
        {30000, 30000, 30000, "Результат контроля, 900000000x900000000 мм",
         "Control result, 900000000x900000000 mm"},
        {0, 7, 3, "Результат контроля, 0x21 мм", "Control result, 0x21 mm"},
        {5, 5, -2, "Результат контроля, 0x0 мм", "Control result, 0x0 mm"},
        {2, 1, 65536 + 3, "Результат контроля, 6x3 мм", "Control result, 6x3 mm"}, // the step's low 16 bits
    };
    // One TLanguage is reused, switched between Russian and English for each case.
    TLanguage language;
    for (const TCase& c : cases) {
        TResultRow row = Row20x10();
        // The title gives Width×Step by Height×Step, e.g. 48×2=96 and 32×2=64. A zero width gives
        // 0, a negative step gives 0x0, and for a step of 65536+3 only the low 16 bits count: 2×3
        // by 1×3.
        row.Width = c.Width;
        row.Height = c.Height;
        row.Step = c.Step;
        // The image is cleared so that only the size fields shape the title.
        row.Image.clear();
        for (auto [lang, want] :
             {std::pair{TLanguage::Russian, c.Russian}, {TLanguage::English, c.English}}) {
            language.Apply(lang);
            TProtocolData data =
                MakeProtocol(TProtocolProgram::EddyCurrent, row, QDateTime::currentDateTime());
            EXPECT_EQ(data.MapTitle.toStdString(), want);
            // The view is loaded with the same size and an empty image. The title must equal the
            // window's captions: CaptX without its last three characters, "x", then CaptY.
            TCscanView view;
            view.Load(row.Width, row.Height, row.Step, {});
            view.Picture();
            EXPECT_EQ(data.MapTitle,
                      Tr("IDS_ControlResult") + ", " + view.CaptX().chopped(3) + "x" + view.CaptY());
        }
    }
}

// Values as long as the table's columns hold (50 characters) stay on the page whole, set smaller
// where they must; a longer one is shortened in the middle where it shows, keeping the number at
// its end. No word of the page crosses the right margin (A4 is 595.3 pt wide, less 10 mm).
TEST_F(ProtocolPdf, LongValuesStayInsideThePage) {
    // The name and the first probe fit the 50-character columns. The second probe is five copies
    // plus " 98765", far longer, so it is shortened with "…" but keeps its ending.
    const QString name = QStringLiteral("ШПАНГОУТ Ж-14, ОБШИВКА ФЮЗЕЛЯЖА Ш");
    const QString probe = QStringLiteral("ВИХРЕТОКОВЫЙ ДВУХЧАСТОТНЫЙ ПРЕОБРАЗОВАТЕЛЬ, 01201");
    struct TCase {
        QString Probe;
        std::vector<std::string> Shown;
    };
    const TCase cases[] = {
        {probe,
         {"ВИХРЕТОКОВЫЙ ДВУХЧАСТОТНЫЙ ПРЕОБРАЗОВАТЕЛЬ, 01201", "ШПАНГОУТ Ж-14, ОБШИВКА ФЮЗЕЛЯЖА Ш", "00042"}},
        {QString(probe).repeated(5) + " 98765", {"…", "98765", "ШПАНГОУТ Ж-14, ОБШИВКА ФЮЗЕЛЯЖА Ш"}},
    };
    Language.Apply(TLanguage::Russian);
    for (const TCase& c : cases) {
        TResultRow row = Row20x10();
        row.Name = name;
        row.ProbeName = c.Probe;
        QString pdf = Write(MakeProtocol(TProtocolProgram::EddyCurrent, row, QDateTime::currentDateTime()));
        std::string text = Text(pdf);
        for (const std::string& shown : c.Shown)
            EXPECT_NE(text.find(shown), std::string::npos) << shown << "\nin:\n" << text;

        // With -bbox, pdftotext writes each word with its xMin, yMin, xMax and yMax in points.
        std::string boxes = RunCommand("pdftotext -bbox -enc UTF-8 " + Quote(pdf) + " -").Output;
        // 595.28 pt is the A4 width and 28.35 pt is the 10 mm right margin; 0.5 pt is allowed for
        // rounding.
        const double right = 595.28 - 28.35;
        int words = 0;
        // Each xMax=" marks one word, and at+6 moves past the attribute name to the number.
        for (size_t at = boxes.find("xMax=\""); at != std::string::npos; at = boxes.find("xMax=\"", at + 1)) {
            ++words;
            double xMax = std::stod(boxes.substr(at + 6));
            size_t end = boxes.find("</word>", at);
            EXPECT_LE(xMax, right + 0.5) << boxes.substr(at, end - at);
        }
        // Requiring more than 30 words keeps an empty or unparsed box list from passing trivially.
        EXPECT_GT(words, 30) << boxes;
    }
}

// The date in the protocol's language, the time as the clock on the wall shows it: a shop in
// Moscow (UTC+3, no summer time) prints 14:05 for 11:05 UTC, without "UTC" or a zone name.
TEST(ProtocolPrintDate, LocalTimeInTheProtocolsLanguageWithoutAZoneName) {
    // The old TZ is saved for restoring at the end. "MSK-3" is a POSIX zone three hours east of
    // UTC with no summer time.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "MSK-3");
    struct TCase {
        int Language;
        QDateTime When;
        const char* Want;
    };
    // 22:30 UTC is 01:30 the next day locally, and 21:00 UTC is local midnight, so only the date
    // prints. The LocalTime cases are given directly in local time.
    const TCase cases[] = {
        {TLanguage::Russian, QDateTime(QDate(2026, 12, 13), QTime(11, 5, 9), Qt::UTC), "13.12.2026 14:05:09"},
        {TLanguage::English, QDateTime(QDate(2026, 12, 13), QTime(11, 5, 9), Qt::UTC), "13/12/2026 14:05:09"},
        {TLanguage::Russian, QDateTime(QDate(2026, 12, 13), QTime(22, 30, 0), Qt::UTC),
         "14.12.2026 01:30:00"},
        // At local midnight, the date alone.
        {TLanguage::Russian, QDateTime(QDate(2026, 12, 13), QTime(21, 0, 0), Qt::UTC), "14.12.2026"},
        {TLanguage::English, QDateTime(QDate(2026, 12, 14), QTime(0, 0, 0), Qt::LocalTime), "14/12/2026"},
        {TLanguage::Russian, QDateTime(QDate(2026, 12, 14), QTime(0, 0, 1), Qt::LocalTime),
         "14.12.2026 00:00:01"},
    };
    TLanguage language;
    for (const TCase& c : cases) {
        language.Apply(c.Language);
        EXPECT_EQ(FormatPrintDate(c.When).toStdString(), c.Want)
            << c.When.toString(Qt::ISODate).toStdString();
    }
    // A null value means TZ was unset before the test, so it is removed rather than set to an
    // empty value.
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
}

// Writing default data under a root folder that does not exist must fail and fill in error.
TEST(ProtocolPdfErrors, AnUnwritableFileIsReportedAndLeavesNothing) {
    QString error;
    EXPECT_FALSE(WriteProtocolPdf(TProtocolData(), "/nonexistent-folder/protocol.pdf", error));
    EXPECT_FALSE(error.isEmpty());
}
