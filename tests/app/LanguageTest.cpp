// Qt's own texts and the application's display name follow the chosen language, also when it
// is switched while the program runs.
#include "Language.h"
#include "Station.h"
#include "UpdateProgForm.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds an unshown question box and reads the Cancel button text that Qt's current translation
// gives. The '&' mnemonic marker is stripped so it compares as plain text.
std::string CancelText() {
    QMessageBox box(QMessageBox::Question, "t", "?", QMessageBox::Ok | QMessageBox::Cancel);
    return box.button(QMessageBox::Cancel)->text().remove(u'&').toStdString();
}

// Keeps the display name in force each time the window's title changes: a window manager shows
// the title with the display name appended unless the title already ends with it.
class TTitleWatch : public QObject {
public:
    // One pair per title change, holding the title and the display name in force at that moment.
    // The check below needs both taken together.
    std::vector<std::pair<QString, QString>> Seen; // title, display name

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowTitleChange)
            Seen.emplace_back(static_cast<QWidget*>(watched)->windowTitle(),
                              QApplication::applicationDisplayName());
        // Returning false lets the title change still reach the window; the filter only observes.
        return false;
    }
};

} // namespace

TEST(Language, StandardButtonsOfMessageBoxesFollowTheLanguage) {
    // Without Qt's Russian catalogue, Qt falls back to English. The Russian cases then expect
    // "Cancel" too.
    bool russianQt = QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ru.qm");
    TLanguage language;
    struct TCase {
        int Language;
        std::string Cancel;
    } cases[] = {{TLanguage::English, "Cancel"},
                 {TLanguage::Russian, russianQt ? "Отмена" : "Cancel"},
                 {TLanguage::English, "Cancel"},
                 {7, russianQt ? "Отмена" : "Cancel"},
                 {TLanguage::English, "Cancel"}};
    for (const TCase& c : cases) {
        language.Apply(c.Language);
        EXPECT_EQ(CancelText(), c.Cancel) << "language " << c.Language;
    }
    // The skip comes after the loop, so any failed expectation on the English side is still
    // reported.
    if (!russianQt)
        GTEST_SKIP() << "Qt's Russian translations are not installed; only the English side was checked";
}

TEST(Language, TitleAndDisplayNameAreNeverInTwoLanguages) {
    TStation s;
    s.SetIni("Misc/Language", TLanguage::English);
    s.Create();
    // Unplugged, no detector attaches. Only the language switches change the window title.
    s.Device().Settings.Plugged = false;
    TTitleWatch watch;
    s.Form().installEventFilter(&watch);
    s.Show();
    s.Form().RussianCheck->trigger();
    TStation::Settle();
    s.Form().EnglishCheck->trigger();
    TStation::Settle();
    s.Form().removeEventFilter(&watch);

    std::vector<QString> titles;
    for (const auto& [title, displayName] : watch.Seen) {
        EXPECT_TRUE(title.endsWith(displayName))
            << "title «" << title.toStdString() << "» with display name «" << displayName.toStdString()
            << "»";
        // Repeated identical titles are collapsed, so titles lists each change once. The expected
        // sequence is English, Russian, English.
        if (titles.empty() || titles.back() != title)
            titles.push_back(title);
    }
    EXPECT_EQ(titles, (std::vector<QString>{"AWP KESTA-C", "АРМ КЕСТА-С", "AWP KESTA-C"}));
    EXPECT_EQ(QApplication::applicationDisplayName(), "AWP KESTA-C");
    s.Stop();
}

TEST(Language, TheUpdateQuestionsButtonsFollowTheLanguage) {
    TStation s;
    s.SetIni("Misc/Language", TLanguage::English);
    s.Create();
    s.Device().Settings.Plugged = false;
    s.Show();
    // The update question form already exists before it is shown. Its buttons must be retranslated
    // in place when the language changes.
    TUpdateProgForm& update = *s.Form().Ctx.Prompter.UpdateForm;
    EXPECT_EQ(update.CancelBut->text(), "Cancel");
    EXPECT_EQ(update.OKBut->text(), "OK");
    s.Form().RussianCheck->trigger();
    TStation::Settle();
    EXPECT_EQ(update.CancelBut->text(), "Отмена");
    EXPECT_EQ(update.OKBut->text(), "ОК");
}
