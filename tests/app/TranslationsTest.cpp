// The two language files: the same identifiers, every text translated, the same placeholders.
#include "Language.h"
#include "Texts.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// Maps each message's id attribute to its translation text. The id from the most recent message
// element is reused for the translation that follows, so a message without an id files its text
// under an empty key.
QMap<QString, QString> ReadTs(const QString& path) {
    QMap<QString, QString> texts;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader xml(&file);
    QString id;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"message")
            id = xml.attributes().value("id").toString();
        else if (xml.isStartElement() && xml.name() == u"translation")
            texts[id] = xml.readElementText();
    }
    // A parse error fails the test, but whatever was read before it is still returned.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return texts;
}

// Placeholders are kept in order, and "%%" counts as one, so for "%s of %d: %d%%" the list is %s,
// %d, %d, %%. The two languages must agree in both order and escaped percents.
QStringList Placeholders(const QString& text) {
    QStringList found;
    static const QRegularExpression re("%[sdu%]");
    for (const QRegularExpressionMatch& m : re.globalMatch(text))
        found << m.captured();
    return found;
}

} // namespace

TEST(Translations, BothLanguagesCarryTheSameIdentifiersAndPlaceholders) {
    auto ru = ReadTs(KESTA_TRANSLATIONS_DIR "/kesta_ru.ts");
    auto en = ReadTs(KESTA_TRANSLATIONS_DIR "/kesta_en.ts");
    // QMap keys come back sorted, so this compares the two id sets regardless of their order in
    // the files.
    EXPECT_EQ(ru.keys(), en.keys());
    for (auto it = ru.cbegin(); it != ru.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_FALSE(it.value().isEmpty());
        EXPECT_FALSE(en.value(it.key()).isEmpty());
        EXPECT_EQ(Placeholders(it.value()), Placeholders(en.value(it.key())));
    }
}

TEST(Translations, CompiledTextsAreFoundForBothLanguages) {
    TLanguage language;
    struct TCase {
        int Language;
        const char* Caption;
        const char* Progress;
    } cases[] = {{TLanguage::English, "AWP KESTA-C", "Total progress: 40%"},
                 {TLanguage::Russian, "АРМ КЕСТА-С", "Общее выполнение: 40%"}};
    // Apply switches the language that Tr and TrFormat read, so each case checks the compiled
    // texts of one language.
    for (const TCase& c : cases) {
        language.Apply(c.Language);
        EXPECT_EQ(Tr("IDS_MainCaption"), c.Caption);
        EXPECT_EQ(TrFormat("IDS_DefragTotalPers", {"40"}), c.Progress);
    }
}

// A missing argument formats as nothing ("%s and %s" with one argument gives "only and "), and a
// lone "%" at the end of the text stays as it is.
TEST(Translations, MessagesFormatTheirArgumentsAndDetail) {
    EXPECT_EQ(FormatText("%s of %d: %d%%", {"a", "7", "40"}), "a of 7: 40%");
    EXPECT_EQ(FormatText("%s and %s", {"only"}), "only and ");
    EXPECT_EQ(FormatText("100%", {}), "100%");
    TLanguage language;
    language.Apply(TLanguage::English);
    // The detail follows the text after one blank line.
    EXPECT_EQ(MessageText(TMessage("IDS_NotANumber", {"12a"}, "edit DeviceSNEdit")),
              "'12a' is not a valid integer value.\n\nedit DeviceSNEdit");
    // Russian is put back because later tests in the same process expect Russian texts.
    language.Apply(TLanguage::Russian);
}
