#include "Language.h"

#include <QCoreApplication>

void TLanguage::Apply(int language) {
    Current = language;
    auto next = std::make_unique<QTranslator>();
    QString file = language == English ? "kesta_en" : "kesta_ru";
    if (!next->load(file, ":/i18n"))
        qWarning("translation %s is missing", qPrintable(file));
    if (Translator)
        QCoreApplication::removeTranslator(Translator.get());
    QCoreApplication::installTranslator(next.get());
    Translator = std::move(next);
}
