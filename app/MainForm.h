#pragma once
// The main window: device page with the program list, results pages, production page, the
// connection indicator, settings and language. Handlers keep the names people know them by and
// stay short; the work is done by the core (device/, programs/).
#include "AppPaths.h"
#include "ArcFlash.h"
#include "DeviceInfo.h"
#include "Installer.h"
#include "ProgramList.h"
#include "WindowPrompter.h"

#include <QList>
#include <QMainWindow>
#include <QPixmap>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QSettings;
class QTabWidget;
class QTableWidget;
class QToolBar;
class QToolButton;
class QFileDialog;
class QPushButton;
class TAboutForm;
class TDefragForm;
class TUpdateProgForm;
class TLanguage;
class TUSBConnection;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // Edits and check boxes with this tag keep their contents in the settings file.
    static constexpr int PersistTag = 33;
    static constexpr const char* FactoryKey = "qrsxt";

    TMainForm(TUSBConnection& usb, TLanguage& language, const TAppPaths& paths, QWidget* parent = nullptr);
    ~TMainForm() override;

    TAboutForm* AboutForm = nullptr;
    TDefragForm* DefragForm = nullptr;
    // Runs a file dialog modally; tests put a scripted choice here.
    std::function<bool(QFileDialog&)> RunFileDialog;
    // Written records are read back and compared (settings key VerifyWrites).
    bool VerifyWrites = true;

    // Members named as the rest of the program refers to them.
    QString LastPackagePath;
    QString LastSysPackagePath;
    QString ProgramDir;
    QString LastScreenShotName;
    std::unique_ptr<QSettings> Settings;
    bool FactoryMode = false;
    std::array<TArcFlash, 2> ArcFlash;
    TDeviceInfo DevInfo;
    std::array<uint32_t, 2> FlashPageSize{};
    std::array<uint32_t, 2> FlashSize{};
    uint32_t DeviceSN = 0;
    TProgramList Programs;
    TWindowPrompter Prompter;
    TAppPaths Paths;

    QList<QPixmap> MainToolImages, MainToolDisabledImages, ProgramImages, ProgDisImages;

    // Handlers.
    void FormShow();
    void FormClose();
    void UpdateUSBConTimerTimer();
    bool ReadDeviceInfo();
    void LoadProgramStore();
    void ShowProgramStore(bool rebuild);
    void ForgetPrograms();
    void FillProgramList(bool rebuild);
    QString ProgramName(int i) const;
    void ProgramPagesChange();
    void ChangeLangClick(int tag);
    void HelpToolButClick();
    void UpdateSNButClick();
    void UpdateManufDateButClick();
    void UpdateHWButClick();
    void LoadProgToolButClick();
    void RemoveProgToolButClick();
    void DefragTestButClick();

    int ConnectImageIndex() const { return ConnectImage; }
    bool DeveloperPanelShown() const;
    bool TabShown(QWidget* page) const;
    // The language whose texts and program names are shown: 1 or 2.
    int ShownLanguage() const;

    // Controls, by the names the handlers use.
    QMenu* ToolsMenu;
    QMenu* LanguageMenu;
    QMenu* HelpMenu;
    QAction* RussianCheck;
    QAction* EnglishCheck;
    QAction* SynkMenuItem;
    QAction* AboutMenuItem;
    QToolBar* MainToolBar;
    QToolButton* ConnectToolBut;
    QToolButton* SyncToolBut;
    QToolButton* PrintPreviewToolBut;
    QToolButton* PrintToolBut;
    QToolButton* TakeScreenShotBut;
    QToolButton* HelpToolBut;
    QTabWidget* ProgramPages;
    QWidget* ProgramsSheet;
    QWidget* ImpedanceSheet;
    QWidget* EddyCurrentSheet;
    QWidget* DeveloperSheet;
    QToolBar* ProgToolBar;
    QToolButton* LoadProgToolBut;
    QToolButton* RemoveProgToolBut;
    QToolButton* UpdateFileManagerBut;
    QTableWidget* ProgramListView;
    QGroupBox* ProgramsBox;
    QGroupBox* DeviceInfoBox;
    QLabel* ProgTotalLable;
    QLabel* ProgCapacityLabel;
    QLabel* ProgOccupSpaceLabel;
    QLabel* ProgFreeSpaceLabel;
    QProgressBar* ProgOccupSpaceGauge;
    QLabel* DeviceSNLabel;
    QLabel* ManufDateLabel;
    QLabel* LoaderVersionLabel;
    QLabel* FPGAVersionLabel;
    QWidget* Panel3 = nullptr;
    QLabel* ResultsPlaceholder;
    QLineEdit* DeviceSNEdit;
    QLineEdit* DayEdit;
    QLineEdit* MonthEdit;
    QLineEdit* YearEdit;
    QLineEdit* HWVersionEdit;
    QToolButton* UpdateSNBut;
    QToolButton* UpdateManufDateBut;
    QToolButton* UpdateHWBut;
    QWidget* DeveloperPanel;
    QPushButton* DefragTestBut;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildMenu();
    void BuildToolBar();
    QWidget* BuildProgramsSheet();
    QWidget* BuildResultPage(const char* name, int tag);
    QWidget* BuildDeveloperSheet();
    QLineEdit* LabeledEdit(QWidget* parent, const char* name, const QString& text);
    void ApplyTexts();
    void ApplyConnectionState(bool connected, bool ready);
    void SetConnectImage(int index);
    void RestoreSettings();
    void SaveSettings();
    // Parses an edit's text as a decimal integer in [min, max]; tells the user and returns false otherwise.
    bool EditNumber(QLineEdit* edit, int64_t min, int64_t max, int64_t& value);
    // Writes a changed copy of the identity record whole; DevInfo takes it only when the write succeeded.
    void WriteDevInfo(const std::function<void(TDeviceInfo&)>& change);
    // Runs a device step, showing what went wrong instead of letting it escape the event loop.
    bool Guard(const std::function<void()>& step);
    // What the program operations need from this window.
    TInstallEnv InstallEnv();

    TUSBConnection& Usb;
    TLanguage& Language;
    QActionGroup* LanguageGroup;
    int ConnectImage = 0;
    bool FirstShowDone = false;
    bool Closed = false;
};
