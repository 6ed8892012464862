#include "Language.h"

#include "AppPaths.h"
#include "Texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>

void TLanguage::Apply(int language) {
    Current = language;
    auto next = std::make_unique<QTranslator>();
    QString file = language == English ? "kesta_en" : "kesta_ru";
    // An installed copy reads the files the package ships; a build or portable copy, the ones
    // built into the program.
    QString installed =
        QCoreApplication::instance() ? InstalledDataDir(QCoreApplication::applicationFilePath()) : QString();
    if ((installed.isEmpty() || !next->load(file, installed + "/translations")) &&
        !next->load(file, ":/i18n"))
        qWarning("translation %s is missing", qPrintable(file));
    std::unique_ptr<QTranslator> nextQt;
    if (language != English) {
        nextQt = std::make_unique<QTranslator>();
        // Without Qt's translations installed the standard buttons stay in English; nothing else is lost.
        if (!nextQt->load("qtbase_ru", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            nextQt.reset();
    }
    if (QtTranslator)
        QCoreApplication::removeTranslator(QtTranslator.get());
    if (Translator)
        QCoreApplication::removeTranslator(Translator.get());
    if (nextQt)
        QCoreApplication::installTranslator(nextQt.get());
    QCoreApplication::installTranslator(next.get());
    QtTranslator = std::move(nextQt);
    Translator = std::move(next);
    // Window managers show a title followed by the display name unless it already ends with it;
    // it changes here, before the windows retitle themselves, so a title bar never mixes the two
    // languages. A property, because the name belongs to the GUI application and this is Qt Core.
    QCoreApplication* app = QCoreApplication::instance();
    if (app && app->metaObject()->indexOfProperty("applicationDisplayName") >= 0)
        app->setProperty("applicationDisplayName", Tr("IDS_MainCaption"));
}
