/*
 * Builds the main window's menus, tool bar and page tabs, then wires the page objects' signals to
 * the buttons and menu items. The connection check runs through UpdateUSBConTimerTimer, which the
 * context's DeferredNotice signal triggers. When the attach state changes, ApplyConnectionState
 * derives the indicator, the tab visibility and the button states from the detector, and
 * ReportAttach tells the user what went wrong. BuildMenu and BuildToolBar must run before the
 * connects in the constructor, and ApplyTexts must run only after Results and Fleet exist.
 */
#include "MainForm.h"

#include "AboutForm.h"
#include "Detector.h"
#include "DevicePage.h"
#include "FleetPage.h"
#include "Icons.h"
#include "Language.h"
#include "ProductionPage.h"
#include "ResultPages.h"
#include "ResultPanel.h"
#include "SettingsForm.h"
#include "Texts.h"
#include "WidgetHelpers.h"
#include "WindowPlace.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

TMainForm::TMainForm(TDetector& detector, TLanguage& language, const TAppPaths& paths, QWidget* parent)
    : QMainWindow(parent), Ctx(detector, this, paths), Language(language) {
    setObjectName("MainForm");
    // The connects below use the actions and buttons these two create, so these calls must come
    // first.
    BuildMenu();
    BuildToolBar();

    ProgramPages = new QTabWidget(this);
    ProgramPages->setObjectName("ProgramPages");
    ProgramsSheet = new TDevicePage(Ctx);
    ProgramsSheet->setProperty(TagProperty, 0);
    ImpedanceSheet = new TResultPage("ImpedanceSheet", 100);
    EddyCurrentSheet = new TResultPage("EddyCurrentSheet", 101);
    DeveloperSheet = new TProductionPage(Ctx);
    Results = new TResultPages(Ctx, ImpedanceSheet, EddyCurrentSheet);
    Panel3 = Results->Panel3;
    connect(SyncToolBut, &QToolButton::clicked, Results, &TResultPages::SyncToolButClick);
    connect(SynkMenuItem, &QAction::triggered, Results, &TResultPages::SyncToolButClick);
    connect(ImportParadoxMenuItem, &QAction::triggered, Results, &TResultPages::ImportParadoxMenuItemClick);
    FileMenu->addAction(Results->ExportCsvAction);
    Results->ToolBar = MainToolBar;
    connect(PrintPreviewToolBut, &QToolButton::clicked, Results, &TResultPages::PrintPreviewToolButClick);
    connect(PrintToolBut, &QToolButton::clicked, Results, &TResultPages::PrintToolButClick);
    connect(ExportPdfToolBut, &QToolButton::clicked, Results, &TResultPages::ExportPdfClick);
    connect(ExportPdfMenuItem, &QAction::triggered, Results, &TResultPages::ExportPdfClick);
    connect(PackageFolderMenuItem, &QAction::triggered, ProgramsSheet,
            &TDevicePage::PackageFolderMenuItemClick);
    // The three protocol buttons and the PDF menu item all start disabled, and only this signal
    // turns them on or off together.
    connect(Results, &TResultPages::ProtocolAvailable, this, [this](bool available) {
        for (QWidget* button : {PrintPreviewToolBut, PrintToolBut, ExportPdfToolBut})
            button->setEnabled(available);
        ExportPdfMenuItem->setEnabled(available);
    });
    // Fleet takes the Session of Results, so it can be built only after Results.
    Fleet = new TFleetPages(Ctx, Results->Session, this);
    // A successful sync passes true, while a connection change calls DetectorSeen with no
    // argument.
    connect(Results, &TResultPages::Synchronised, Fleet, [this] { Fleet->DetectorSeen(true); });
    // ProgramsSheet is added first, so its index is 0; ApplyConnectionState relies on this when it
    // selects index 0.
    for (QWidget* page : std::initializer_list<QWidget*>{ProgramsSheet, ImpedanceSheet, EddyCurrentSheet,
                                                         DeveloperSheet, Fleet->Page})
        ProgramPages->addTab(page, QString());
    // The register tab stays hidden until HasRows reports that it holds a row, and it hides again
    // when HasRows reports none.
    ProgramPages->setTabVisible(ProgramPages->indexOf(Fleet->Page), false);
    connect(Fleet, &TFleetPages::HasRows, this,
            [this](bool any) { ProgramPages->setTabVisible(ProgramPages->indexOf(Fleet->Page), any); });
    setCentralWidget(ProgramPages);
    // Until a ready detector is found there is nothing to show on these two.
    ProgramPages->setTabVisible(ProgramPages->indexOf(ProgramsSheet), false);
    ProgramPages->setTabVisible(ProgramPages->indexOf(DeveloperSheet), false);
    connect(ProgramPages, &QTabWidget::currentChanged, this, &TMainForm::ProgramPagesChange);
    // Every deferred notice from the pages leads to a full connection check.
    connect(&Ctx, &TPageContext::DeferredNotice, this, &TMainForm::UpdateUSBConTimerTimer);
    connect(&Ctx, &TPageContext::ProgramsChanged, this, &TMainForm::ShowDetector);
    connect(&Ctx, &TPageContext::StatusMessage, this,
            [this](const QString& text) { statusBar()->showMessage(text, 10000); });

    statusBar()->setObjectName("StatusBar");
    // The indicator and tabs take the current detector state before ApplyTexts, which needs every
    // widget, Fleet's page included, to exist.
    ApplyConnectionState();
    ApplyTexts();
    // The size the pages were laid out for, where the screen has room for it.
    RestoreWindowPlace(*this, QSettings(Ctx.Paths.IniPath, QSettings::IniFormat), QSize(1120, 660));
}

TMainForm::~TMainForm() {
    // The register's pages clear what they hung on Ctx as they go; as a child they would go only
    // after Ctx, a member, is gone.
    delete Fleet;
    Fleet = nullptr;
}

void TMainForm::BuildMenu() {
    FileMenu = menuBar()->addMenu(QString());
    FileMenu->setObjectName("FileMenu");
    ToolsMenu = menuBar()->addMenu(QString());
    ToolsMenu->setObjectName("ToolsMenu");
    LanguageMenu = ToolsMenu->addMenu(QString());
    LanguageMenu->setObjectName("LanguageMenu");
    LanguageGroup = new QActionGroup(this);
    LanguageGroup->setExclusive(true);
    // The two language names are never retranslated by ApplyTexts, so each keeps its own spelling
    // in both languages.
    RussianCheck = LanguageMenu->addAction("Русский");
    RussianCheck->setObjectName("RussianCheck");
    EnglishCheck = LanguageMenu->addAction("English");
    EnglishCheck->setObjectName("EnglishCheck");
    // Each action carries its language tag in its data and passes the tag to ChangeLangClick; the
    // exclusive group keeps only one action checked.
    for (auto [action, tag] :
         {std::pair{RussianCheck, TLanguage::Russian}, std::pair{EnglishCheck, TLanguage::English}}) {
        action->setCheckable(true);
        action->setData(tag);
        LanguageGroup->addAction(action);
        connect(action, &QAction::triggered, this, [this, tag] { ChangeLangClick(tag); });
    }
    SynkMenuItem = ToolsMenu->addAction(QString());
    SynkMenuItem->setObjectName("SynkMenuItem");
    SynkMenuItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    ImportParadoxMenuItem = ToolsMenu->addAction(QString());
    ImportParadoxMenuItem->setObjectName("ImportParadoxMenuItem");
    // Only ProgramPagesChange enables this item, and only while a results page is current.
    ImportParadoxMenuItem->setEnabled(false);
    ExportPdfMenuItem = ToolsMenu->addAction(QString());
    ExportPdfMenuItem->setObjectName("ExportPdfMenuItem");
    ExportPdfMenuItem->setEnabled(false);
    PackageFolderMenuItem = ToolsMenu->addAction(QString());
    PackageFolderMenuItem->setObjectName("PackageFolderMenuItem");
    SettingsMenuItem = ToolsMenu->addAction(QString());
    SettingsMenuItem->setObjectName("SettingsMenuItem");
    // With this role, Qt may move the item into the platform's application menu.
    SettingsMenuItem->setMenuRole(QAction::PreferencesRole);
    connect(SettingsMenuItem, &QAction::triggered, this, [this] { EditSettings(this, Ctx); });

    HelpMenu = menuBar()->addMenu(QString());
    HelpMenu->setObjectName("HelpMenu");
    AboutMenuItem = HelpMenu->addAction(QString());
    AboutMenuItem->setObjectName("AboutMenuItem");
    AboutMenuItem->setShortcut(QKeySequence::HelpContents);
    // The About item and the help tool button share one handler.
    connect(AboutMenuItem, &QAction::triggered, this, &TMainForm::HelpToolButClick);
}

void TMainForm::BuildToolBar() {
    MainToolBar = addToolBar(QString());
    MainToolBar->setObjectName("MainToolBar");
    MainToolBar->setMovable(false);
    MainToolBar->setIconSize(QSize(32, 32));
    ConnectToolBut = AddToolButton(MainToolBar, "ConnectToolBut");
    MainToolBar->addSeparator();
    SyncToolBut = AddToolButton(MainToolBar, "SyncToolBut");
    PrintPreviewToolBut = AddToolButton(MainToolBar, "PrintPreviewToolBut");
    PrintToolBut = AddToolButton(MainToolBar, "PrintToolBut");
    ExportPdfToolBut = AddToolButton(MainToolBar, "ExportPdfToolBut");
    TakeScreenShotBut = AddToolButton(MainToolBar, "TakeScreenShotBut");
    MainToolBar->addSeparator();
    HelpToolBut = AddToolButton(MainToolBar, "HelpToolBut");
    connect(HelpToolBut, &QToolButton::clicked, this, &TMainForm::HelpToolButClick);
    // The indicator shows state only; it never takes a click.
    ConnectToolBut->setEnabled(false);
    // These three start disabled until ProtocolAvailable reports a protocol; SyncToolBut and
    // TakeScreenShotBut take their state from ApplyConnectionState.
    PrintPreviewToolBut->setEnabled(false);
    PrintToolBut->setEnabled(false);
    ExportPdfToolBut->setEnabled(false);
}

void TMainForm::ApplyTexts() {
    setWindowTitle(Tr("IDS_MainCaption"));
    FileMenu->setTitle(Tr("IDS_MenuFile"));
    Results->ExportCsvAction->setText(Tr("IDS_ExportCsv"));
    ToolsMenu->setTitle(Tr("IDS_MenuTools"));
    LanguageMenu->setTitle(Tr("IDS_MenuLanguage"));
    SynkMenuItem->setText(Tr("IDS_MenuSync"));
    ImportParadoxMenuItem->setText(Tr("IDS_MenuImportParadox"));
    ExportPdfMenuItem->setText(Tr("IDS_ExportPdf"));
    PackageFolderMenuItem->setText(Tr("IDS_MenuPackageFolder"));
    SettingsMenuItem->setText(Tr("IDS_MenuSettings"));
    HelpMenu->setTitle(Tr("IDS_MenuHelp"));
    AboutMenuItem->setText(Tr("IDS_AboutCaption"));
    ConnectToolBut->setToolTip(Tr("IDS_HintConnect"));
    SyncToolBut->setToolTip(Tr("IDS_HintSync"));
    PrintPreviewToolBut->setToolTip(Tr("IDS_HintPreview"));
    PrintToolBut->setToolTip(Tr("IDS_HintPrint"));
    ExportPdfToolBut->setToolTip(Tr("IDS_HintExportPdf"));
    TakeScreenShotBut->setToolTip(Tr("IDS_HintScreenShot"));
    HelpToolBut->setToolTip(Tr("IDS_AboutCaption"));
    // Hidden tabs keep their index, so indexOf still finds them and their titles are ready when
    // they show.
    ProgramPages->setTabText(ProgramPages->indexOf(ProgramsSheet), Tr("IDS_DeviceSheet"));
    ProgramPages->setTabText(ProgramPages->indexOf(ImpedanceSheet), Tr("IDS_ImpedanceSheet"));
    ProgramPages->setTabText(ProgramPages->indexOf(EddyCurrentSheet), Tr("IDS_EddyCurrentSheet"));
    ProgramPages->setTabText(ProgramPages->indexOf(DeveloperSheet), Tr("IDS_DeveloperSheet"));
    ProgramPages->setTabText(ProgramPages->indexOf(Fleet->Page), Tr("IDS_FleetSheet"));
}

void TMainForm::changeEvent(QEvent* event) {
    // The texts are reapplied before the base class handles the language change.
    if (event->type() == QEvent::LanguageChange)
        ApplyTexts();
    QMainWindow::changeEvent(event);
}

void TMainForm::SetConnectImage(int index) {
    // The index is stored even when no image exists for it; the icon changes only when the list
    // holds that index. With an empty list, for example, ConnectImageIndex reports 1 while the
    // icon stays as it was.
    ConnectImage = index;
    if (MainToolDisabledImages.size() > index)
        ConnectToolBut->setIcon(IndicatorIcon(MainToolDisabledImages[index]));
}

bool TMainForm::TabShown(QWidget* page) const {
    // A page that is not a tab gives index -1, which is passed to isTabVisible as it stands.
    return ProgramPages->isTabVisible(ProgramPages->indexOf(page));
}

void TMainForm::ApplyConnectionState() {
    const TDetector& d = Ctx.Detector;
    bool connected = d.Present();
    // A detector that answered ready has its pages, also when reading it then failed: the
    // production page is how a damaged detector is written afresh.
    bool ready = d.HasIdentity() || d.State() == TAttachState::Failed;
    SetConnectImage(connected ? 1 : 0);
    ProgramPages->setTabVisible(ProgramPages->indexOf(ProgramsSheet), ready);
    // Outside factory mode the production tab is never touched here, so it stays hidden, as the
    // constructor left it.
    if (Ctx.FactoryMode)
        ProgramPages->setTabVisible(ProgramPages->indexOf(DeveloperSheet), ready);
    if (ready)
        ProgramPages->setCurrentIndex(0);
    SyncToolBut->setEnabled(ready);
    SynkMenuItem->setEnabled(ready);
    // A detector can be present but not opened: with the Unopened state the screenshot button
    // stays disabled even though the indicator shows it as connected.
    TakeScreenShotBut->setEnabled(connected && d.State() != TAttachState::Unopened);
}

void TMainForm::ShowDetector() {
    ProgramsSheet->ShowDetector();
    DeveloperSheet->ShowDetector();
}

void TMainForm::UpdateUSBConTimerTimer() {
    TDetector& d = Ctx.Detector;
    if (d.Busy()) {
        // Nothing is reloaded or freed under a running operation (an attach included): the
        // indicator follows the bus, the check runs when the operation ends.
        d.DeferNotice();
        // While busy, only the indicator follows the bus; tabs, pages and reports are left as they
        // are.
        SetConnectImage(d.Usb.IsDevicePresent() ? 1 : 0);
        return;
    }
    bool changed;
    {
        // The braces end the operation right after the check, before the pages are refreshed and
        // the reports are shown.
        TDetector::TOperation attaching(d);
        changed = d.CheckConnection();
    }
    // Nothing is refreshed or reported when the check finds no change.
    if (changed) {
        ApplyConnectionState();
        ShowDetector();
        ReportAttach();
        Fleet->DetectorSeen();
    }
    // A notice that came in during this pass starts a new full pass, and this repeats while
    // notices keep arriving.
    if (d.TakeDeferredNotice())
        UpdateUSBConTimerTimer();
}

void TMainForm::ReportAttach() {
    TDetector& d = Ctx.Detector;
    if (d.Interrupted)
        Ctx.Prompter.ShowError(d.InterruptedReport(Ctx.Language));
    // A cut system record needs the update run again; a missing FPGA image is offered on the
    // production page, so the status bar says it without a box.
    if (d.SystemRecordCut && !d.Interrupted)
        Ctx.Prompter.ShowError(d.SystemSoftwareReport());
    else if (d.FpgaImageMissing && d.State() == TAttachState::Ready)
        statusBar()->showMessage(Tr("IDS_FpgaImageMissing"));
    // This switch runs whatever the checks above found, so one attach can raise two boxes.
    switch (d.State()) {
    case TAttachState::Unopened:
        // On the bus but not opened: on Linux nearly always the access rights of its device node.
        Ctx.Prompter.ShowErrorText(Tr("IDS_DeviceOpenFailed"));
        break;
    case TAttachState::NotReady:
        // A detector that does not answer its state is treated as not ready; the user is told
        // without a box, since plugging in is not something to acknowledge.
        if (!d.AttachError().Id.empty())
            statusBar()->showMessage(TrFormat("IDS_DeviceNoAnswer", {MessageText(d.AttachError())}));
        break;
    case TAttachState::Failed:
        // The attach error's text is wrapped in the IDS_AttachFailed message instead of being
        // shown on its own.
        Ctx.Prompter.ShowError(TMessage("IDS_AttachFailed", {MessageText(d.AttachError()).toStdString()}));
        break;
    case TAttachState::Ready:
        // A ready detector whose program list failed to load reports the attach error in a box.
        if (!d.Programs.Loaded())
            Ctx.Prompter.ShowError(d.AttachError());
        break;
    case TAttachState::NoSystem:
        // An identity without plausible geometry: the production page can write it again.
        if (!d.AttachError().Id.empty())
            Ctx.Prompter.ShowError(d.AttachError());
        break;
    default:
        break;
    }
}

void TMainForm::ProgramPagesChange() {
    // The impedance and eddy current sheets are the only TResultPage tabs, so the import item is
    // enabled only on those two.
    bool resultsPage = qobject_cast<TResultPage*>(ProgramPages->currentWidget()) != nullptr;
    // The protocol commands follow the page's rows through ProtocolAvailable.
    Results->PageChange(ProgramPages->currentWidget());
    ImportParadoxMenuItem->setEnabled(resultsPage);
}

void TMainForm::HelpToolButClick() {
    // Until AboutForm is set, the help button and the About item do nothing.
    if (AboutForm)
        AboutForm->exec();
}
