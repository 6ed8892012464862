#pragma once
// The main window: a shell of menu, tool bar, page tabs, connection indicator and status bar
// over the page widgets (device, results, production). It runs the connection check and keeps
// the settings and the language; the pages do the rest.
#include "AppPaths.h"
#include "PageContext.h"

#include <QList>
#include <QMainWindow>
#include <QPixmap>

#include <memory>

class QAction;
class QActionGroup;
class QMenu;
class QSettings;
class QTabWidget;
class QToolBar;
class QToolButton;
class TAboutForm;
class TDetector;
class TDevicePage;
class TFleetPages;
class TLanguage;
class TProductionPage;
class TResultPage;
class TResultPages;
class TResultPanel;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char* FactoryKey = "qrsxt";

    TMainForm(TDetector& detector, TLanguage& language, const TAppPaths& paths, QWidget* parent = nullptr);
    ~TMainForm() override;

    TAboutForm* AboutForm = nullptr;
    // What the pages share: detector, prompter, remembered paths and choices.
    TPageContext Ctx;
    std::unique_ptr<QSettings> Settings;
    QList<QPixmap> MainToolImages, MainToolDisabledImages, ProgramImages, ProgDisImages;

    // Handlers.
    void FormShow();
    void FormClose();
    void UpdateUSBConTimerTimer();
    void ProgramPagesChange();
    void ChangeLangClick(int tag);
    void HelpToolButClick();

    int ConnectImageIndex() const { return ConnectImage; }
    bool TabShown(QWidget* page) const;
    TDetector& Detector() { return Ctx.Detector; }

    QMenu* FileMenu;
    QMenu* ToolsMenu;
    QMenu* LanguageMenu;
    QMenu* HelpMenu;
    QAction* RussianCheck;
    QAction* EnglishCheck;
    QAction* SynkMenuItem;
    QAction* ImportParadoxMenuItem;
    QAction* ExportPdfMenuItem;
    QAction* PackageFolderMenuItem;
    QAction* SettingsMenuItem;
    QAction* AboutMenuItem;
    QToolBar* MainToolBar;
    QToolButton* ConnectToolBut;
    QToolButton* SyncToolBut;
    QToolButton* PrintPreviewToolBut;
    QToolButton* PrintToolBut;
    QToolButton* ExportPdfToolBut;
    QToolButton* TakeScreenShotBut;
    QToolButton* HelpToolBut;
    QTabWidget* ProgramPages;
    TDevicePage* ProgramsSheet;
    TResultPage* ImpedanceSheet;
    TResultPage* EddyCurrentSheet;
    TProductionPage* DeveloperSheet;
    // The results pages' shared panel, database and commands.
    TResultPages* Results;
    TResultPanel* Panel3;
    // The shop's register: its page (shown once it holds a row) and what keeps it up to date.
    TFleetPages* Fleet;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildMenu();
    void BuildToolBar();
    void ApplyTexts();
    void ApplyConnectionState();
    void SetConnectImage(int index);
    // Every page shows what the detector now holds.
    void ShowDetector();
    // Tells what went wrong at an attach, if anything.
    void ReportAttach();
    void ApplyLanguage(int tag);
    void RestoreSettings();
    void SaveSettings();

    TLanguage& Language;
    QActionGroup* LanguageGroup;
    int ConnectImage = 0;
    bool FirstShowDone = false;
    bool Closed = false;
};
