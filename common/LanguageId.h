#pragma once
// The two languages of the user's texts and of the detector's program names. The numbers are
// the ones the settings file keeps.
enum class TLanguageId { Russian = 1, English = 2 };

// Any other stored number reads as Russian, the program's own language.
inline TLanguageId LanguageFromNumber(int number) {
    return number == int(TLanguageId::English) ? TLanguageId::English : TLanguageId::Russian;
}
