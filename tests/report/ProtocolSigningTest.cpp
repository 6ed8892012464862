// What makes a protocol one a laboratory signs: its footer (organisation, address or
// accreditation, logo) or none at all, the inspector beside the signature, the conclusion whole
// with who wrote it and when under its box.
#include "ProtocolReport.h"

#include "LabSettings.h"
#include "Language.h"
#include "ResultsTable.h"
#include "Texts.h"

#include "RunCommand.h"

#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TResultRow Row() {
    TResultRow row;
    row.Name = QStringLiteral("Лонжерон 2");
    row.DeviceNumber = QStringLiteral("00042");
    row.DateTime = QStringLiteral("15.03.2010 10:20:00");
    row.ProbeName = QStringLiteral("ИП-12, 01201");
    row.SliderNum = QStringLiteral("00007");
    row.Width = 20;
    row.Height = 10;
    row.Step = 2;
    row.Image = QByteArray(200, 0);
    row.Conclusion = QStringLiteral("_");
    row.ConclusionText = QStringLiteral("_");
    return row;
}

std::string Quote(const QString& path) {
    return "'" + path.toStdString() + "'";
}

class ProtocolSigning : public ::testing::Test {
protected:
    void SetUp() override { Language.Apply(TLanguage::English); }
    void TearDown() override { Language.Apply(TLanguage::Russian); }

    // The PDF's text and its page at 96 dpi.
    std::string Render(const TProtocolData& data, QImage& page) {
        const QString pdf = Dir.filePath("protocol.pdf");
        QString error;
        EXPECT_TRUE(WriteProtocolPdf(data, pdf, error)) << error.toStdString();
        std::string info = RunCommand("pdfinfo " + Quote(pdf)).Output;
        EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
        EXPECT_EQ(
            RunCommand("pdftoppm -r 96 -png -singlefile " + Quote(pdf) + " " + Quote(Dir.filePath("page")))
                .Exit,
            0);
        page = QImage(Dir.filePath("page.png"));
        return RunCommand("pdftotext -enc UTF-8 " + Quote(pdf) + " -").Output;
    }
    // Dark pixels in a rectangle of the page.
    static int Ink(const QImage& page, const QRect& area) {
        int dark = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                dark += qGray(page.pixel(x, y)) < 128;
        return dark;
    }
    QString Logo() {
        QImage logo(100, 50, QImage::Format_RGB32);
        logo.fill(Qt::black);
        const QString path = Dir.filePath("logo.png");
        EXPECT_TRUE(logo.save(path));
        return path;
    }

    QTemporaryDir Dir;
    TLanguage Language;
};

// The footer's band at 96 dpi: the last 27 pixels above the 10 mm bottom margin, from the 30 mm
// left margin; the logo opens it.
const QRect FooterLogo(113 + 2, 1123 - 38 - 27 + 4, 40, 18);
const QRect FooterText(113 + 60, 1123 - 38 - 27, 400, 27);

} // namespace

// Nothing set: the footer stays empty (no address of anybody's web site); each part set shows in
// it; the inspector's line follows the settings of the user printing.
TEST_F(ProtocolSigning, TheFooterCarriesTheLaboratoryOrNothing) {
    struct TCase {
        const char* What;
        TLaboratory Lab;
        TInspector Inspector;
        std::vector<std::string> Shown;
        bool LogoInk;
    } cases[] = {
        {"nothing set", {}, {}, {}, false},
        {"all set",
         {"ООО «Лаборатория НК»", "Аттестат аккредитации RA.RU.21НК05, г. Казань", "logo"},
         {"Иванова А. А.", "УК, II уровень (ISO 9712)"},
         {"ООО «Лаборатория НК»", "Аттестат аккредитации RA.RU.21НК05, г. Казань",
          "Inspected by: Иванова А. А., УК, II уровень (ISO 9712)"},
         true},
        {"name only, no logo",
         {"Лаборатория НК", "", ""},
         {"", "ВК, I уровень"},
         {"Лаборатория НК", "Inspected by: ВК, I уровень"},
         false},
    };
    for (TCase& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.Lab.Logo == "logo")
            c.Lab.Logo = Logo();
        TProtocolData data = MakeProtocol(TProtocolProgram::Impedance, Row(), QDateTime::currentDateTime());
        TMessage problem = ApplyLaboratory(data, c.Lab, c.Inspector, Dir.path());
        EXPECT_TRUE(problem.Id.empty()) << problem.Id;
        QImage page;
        std::string text = Render(data, page);
        for (const std::string& shown : c.Shown)
            EXPECT_NE(text.find(shown), std::string::npos) << shown << "\nin:\n" << text;
        EXPECT_EQ(text.find("example.org"), std::string::npos) << text;
        EXPECT_EQ(Ink(page, FooterLogo) > 200, c.LogoInk);
        if (c.Shown.empty()) {
            EXPECT_EQ(Ink(page, FooterText), 0) << "an empty footer";
            EXPECT_EQ(text.find("Inspected by"), std::string::npos) << text;
        } else {
            EXPECT_GT(Ink(page, FooterText), 50);
        }
    }
}

// A logo that cannot be read is said, and the protocol is made without it; a relative path is
// taken from the program's folder, as a portable copy keeps it.
TEST_F(ProtocolSigning, ALogoThatCannotBeReadIsSaid) {
    QFile junk(Dir.filePath("junk.png"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not an image");
    junk.close();
    struct TCase {
        QString Logo;
        bool Read;
    } cases[] = {{"junk.png", false}, {Dir.filePath("missing.png"), false}, {"logo.png", true}};
    Logo();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Logo.toStdString());
        TProtocolData data = MakeProtocol(TProtocolProgram::Impedance, Row(), QDateTime::currentDateTime());
        TMessage problem =
            ApplyLaboratory(data, TLaboratory{"Лаборатория", "", c.Logo}, {}, Dir.path() + "/");
        EXPECT_EQ(problem.Id.empty(), c.Read);
        EXPECT_EQ(data.Logo.isNull(), !c.Read);
        if (!c.Read) {
            EXPECT_NE(MessageText(problem).indexOf(QFileInfo(c.Logo).fileName()), -1)
                << MessageText(problem).toStdString();
        }
        EXPECT_EQ(data.Organisation, "Лаборатория");
    }
}

// The conclusion whole, however long, stays on the one page: the box grows into the room below
// the summary band, then the type gets smaller; the writer and time go under the box.
TEST_F(ProtocolSigning, ALongConclusionStaysWholeOnThePageWithItsWriter) {
    TResultRow row = Row();
    row.ConclusionText =
        "Начало. " + QString("Расслоение обшивки у заклёпок второго ряда, длина около 12 мм. ").repeated(12) +
        "Конец заключения.";
    row.Conclusion = row.ConclusionText.left(50);
    row.ConclusionBy = "Иванова А. А.";
    const QDateTime at(QDate(2026, 12, 13), QTime(7, 40, 5), Qt::UTC);
    row.ConclusionAt = TResultsTable::StoredTime(at);
    TProtocolData data = MakeProtocol(TProtocolProgram::Impedance, row, QDateTime::currentDateTime());
    EXPECT_EQ(data.Conclusion, row.ConclusionText);
    QImage page;
    std::string text = Render(data, page);
    for (const std::string& shown :
         {std::string("Начало."), std::string("Конец заключения."),
          ("Conclusion written by Иванова А. А., " + FormatPrintDate(at)).toStdString(),
          std::string("Sign _____________ /____________ /")})
        EXPECT_NE(text.find(shown), std::string::npos) << shown << "\nin:\n" << text;
    // Words in the order typed, none lost: every repetition is there.
    size_t count = 0;
    for (size_t i = text.find("12 мм"); i != std::string::npos; i = text.find("12 мм", i + 1))
        ++count;
    EXPECT_EQ(count, 12u) << text;
}

// How a conclusion fits its box, from one word to far more than a page holds.
TEST(ConclusionFit, TheBoxGrowsThenTheTypeShrinksThenTheTextIsCut) {
    QImage device(10, 10, QImage::Format_RGB32);
    device.setDotsPerMeterX(int(300 / 0.0254));
    device.setDotsPerMeterY(int(300 / 0.0254));
    const QString sentence = QStringLiteral("Расслоение обшивки у заклёпок второго ряда, длина 12 мм. ");
    struct TCase {
        const char* What;
        QString Text;
        double MinHeight, MaxHeight;
        double MinPoints, MaxPoints;
        bool Cut;
    } cases[] = {
        {"the box as laid out for a short one", "_", 60, 60, 9, 9, false},
        {"three lines still fit", sentence.repeated(3), 60, 60, 9, 9, false},
        {"taller box, same type", sentence.repeated(12), 61, 140, 9, 9, false},
        {"smaller type, the box as tall as it may be", sentence.repeated(24), 100, 140, 6, 8.5, false},
        {"cut past the smallest type", sentence.repeated(200), 140, 140, 6, 6, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TConclusionFit fit = FitConclusion(c.Text, 80, &device);
        EXPECT_GE(fit.BoxHeight, c.MinHeight);
        EXPECT_LE(fit.BoxHeight, c.MaxHeight);
        EXPECT_GE(fit.Points, c.MinPoints);
        EXPECT_LE(fit.Points, c.MaxPoints);
        EXPECT_EQ(fit.Cut, c.Cut);
        if (c.Cut) {
            EXPECT_TRUE(fit.Text.endsWith(u'…'));
            EXPECT_TRUE(c.Text.startsWith(fit.Text.chopped(1)));
            EXPECT_GT(fit.Text.size(), 1000) << "as much as the box holds";
        } else {
            EXPECT_EQ(fit.Text, c.Text);
        }
    }
}

// The settings file as the dialog writes it and kestactl and the window read it: the laboratory
// once, the inspector per operating-system user, and the name conclusions are saved under.
TEST(LabSettings, TheInspectorIsKeptPerUserAndNamesTheWriter) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("kesta-awp.ini");
    {
        QSettings s(ini, QSettings::IniFormat);
        WriteLaboratory(s, TLaboratory{"  Лаборатория НК ", "Казань", "logo.png"});
        WriteInspector(s, "ivanova", TInspector{"Иванова А. А.", "УК-2"});
        WriteInspector(s, "petrov", TInspector{"", "ВК-1"});
    }
    QSettings s(ini, QSettings::IniFormat);
    EXPECT_EQ(ReadLaboratory(s).Organisation, "Лаборатория НК");
    EXPECT_EQ(ReadLaboratory(s).Logo, "logo.png");
    EXPECT_EQ(ReadInspector(s, "ivanova").Qualification, "УК-2");
    EXPECT_EQ(ReadInspector(s, "sidorov").Name, "");
    EXPECT_EQ(ConclusionWriter(ReadInspector(s, "ivanova"), "ivanova"), "Иванова А. А.");
    EXPECT_EQ(ConclusionWriter(ReadInspector(s, "petrov"), "petrov"), "petrov") << "no name: the login";
    EXPECT_EQ(ConclusionWriter(ReadInspector(s, "sidorov"), "sidorov"), "sidorov");
    EXPECT_FALSE(OsUserName().isEmpty());
    EXPECT_TRUE(TLaboratory().Empty());
    EXPECT_FALSE(ReadLaboratory(s).Empty());
}
