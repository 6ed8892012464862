#pragma once
// The interface language: 1 Russian, 2 English. Installing a translator makes Qt send a
// language-change event to every window, which re-applies its captions and hints. Qt's own texts
// (the standard buttons of message boxes) and the application's display name, which window
// managers see appended to titles, follow the same language.
#include "LanguageId.h"

#include <QTranslator>

#include <memory>

class TLanguage {
public:
    // The numbers the settings file keeps.
    static constexpr int Russian = int(TLanguageId::Russian);
    static constexpr int English = int(TLanguageId::English);

    // Any other number shows the Russian texts, the program's own language.
    void Apply(int language);
    int Active() const { return Current; }
    TLanguageId Id() const { return LanguageFromNumber(Current); }

private:
    int Current = 0;
    std::unique_ptr<QTranslator> Translator;
    std::unique_ptr<QTranslator> QtTranslator; // Qt's own texts; none in English, Qt's own language
};
