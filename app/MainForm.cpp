#include "MainForm.h"

#include "Icons.h"
#include "Language.h"
#include "Texts.h"
#include "UsbConnection.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Qt widgets have no tag of their own; the pages and persisted edits carry it as a property.
constexpr const char* TagProperty = "Tag";

QToolButton* ToolButton(QToolBar* bar, const char* name) {
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setIconSize(QSize(32, 32));
    bar->addWidget(b);
    return b;
}

QLabel* ValueLabel(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setMinimumWidth(80);
    return l;
}

// Caption beside value, one row each; the captions are named for their text identifiers.
void CaptionedRows(QWidget* box, std::initializer_list<std::pair<const char*, QWidget*>> rows) {
    auto* grid = new QGridLayout(box);
    int r = 0;
    for (auto [caption, value] : rows) {
        auto* l = new QLabel(box);
        l->setObjectName(caption);
        grid->addWidget(l, r, 0);
        grid->addWidget(value, r++, 1);
    }
}

QPushButton* LaterButton(QWidget* parent, const char* name, const QString& text) {
    // The production operations behind these come with later versions; shown so the page is complete.
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setEnabled(false);
    return b;
}

} // namespace

TMainForm::TMainForm(TUSBConnection& usb, TLanguage& language, const TAppPaths& paths, QWidget* parent)
    : QMainWindow(parent), ArcFlash{TArcFlash(usb), TArcFlash(usb)}, Prompter(this), Paths(paths), Usb(usb),
      Language(language) {
    setObjectName("MainForm");
    BuildMenu();
    BuildToolBar();

    ProgramPages = new QTabWidget(this);
    ProgramPages->setObjectName("ProgramPages");
    ProgramsSheet = BuildProgramsSheet();
    ImpedanceSheet = BuildResultPage("ImpedanceSheet", 100);
    EddyCurrentSheet = BuildResultPage("EddyCurrentSheet", 101);
    DeveloperSheet = BuildDeveloperSheet();
    ProgramsSheet->setProperty(TagProperty, 0);
    DeveloperSheet->setProperty(TagProperty, 0);
    for (QWidget* page : {ProgramsSheet, ImpedanceSheet, EddyCurrentSheet, DeveloperSheet})
        ProgramPages->addTab(page, QString());
    setCentralWidget(ProgramPages);
    // Until a ready detector is found there is nothing to show on these two.
    ProgramPages->setTabVisible(ProgramPages->indexOf(ProgramsSheet), false);
    ProgramPages->setTabVisible(ProgramPages->indexOf(DeveloperSheet), false);
    connect(ProgramPages, &QTabWidget::currentChanged, this, &TMainForm::ProgramPagesChange);

    statusBar()->setObjectName("StatusBar");
    ApplyConnectionState(false, false);
    ApplyTexts();
    resize(1120, 660);
}

TMainForm::~TMainForm() = default;

void TMainForm::BuildMenu() {
    ToolsMenu = menuBar()->addMenu(QString());
    ToolsMenu->setObjectName("ToolsMenu");
    LanguageMenu = ToolsMenu->addMenu(QString());
    LanguageMenu->setObjectName("LanguageMenu");
    LanguageGroup = new QActionGroup(this);
    LanguageGroup->setExclusive(true);
    RussianCheck = LanguageMenu->addAction("Русский");
    RussianCheck->setObjectName("RussianCheck");
    EnglishCheck = LanguageMenu->addAction("English");
    EnglishCheck->setObjectName("EnglishCheck");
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

    HelpMenu = menuBar()->addMenu(QString());
    HelpMenu->setObjectName("HelpMenu");
    AboutMenuItem = HelpMenu->addAction(QString());
    AboutMenuItem->setObjectName("AboutMenuItem");
    AboutMenuItem->setShortcut(QKeySequence::HelpContents);
    connect(AboutMenuItem, &QAction::triggered, this, &TMainForm::HelpToolButClick);
}

void TMainForm::BuildToolBar() {
    MainToolBar = addToolBar(QString());
    MainToolBar->setObjectName("MainToolBar");
    MainToolBar->setMovable(false);
    MainToolBar->setIconSize(QSize(32, 32));
    ConnectToolBut = ToolButton(MainToolBar, "ConnectToolBut");
    MainToolBar->addSeparator();
    SyncToolBut = ToolButton(MainToolBar, "SyncToolBut");
    PrintPreviewToolBut = ToolButton(MainToolBar, "PrintPreviewToolBut");
    PrintToolBut = ToolButton(MainToolBar, "PrintToolBut");
    TakeScreenShotBut = ToolButton(MainToolBar, "TakeScreenShotBut");
    MainToolBar->addSeparator();
    HelpToolBut = ToolButton(MainToolBar, "HelpToolBut");
    connect(HelpToolBut, &QToolButton::clicked, this, &TMainForm::HelpToolButClick);
    // The indicator shows state only; it never takes a click.
    ConnectToolBut->setEnabled(false);
    PrintPreviewToolBut->setEnabled(false);
    PrintToolBut->setEnabled(false);
}

QWidget* TMainForm::BuildProgramsSheet() {
    auto* sheet = new QWidget;
    sheet->setObjectName("ProgramsSheet");
    ProgToolBar = new QToolBar(sheet);
    ProgToolBar->setObjectName("ProgToolBar");
    ProgToolBar->setIconSize(QSize(32, 32));
    LoadProgToolBut = ToolButton(ProgToolBar, "LoadProgToolBut");
    RemoveProgToolBut = ToolButton(ProgToolBar, "RemoveProgToolBut");
    UpdateFileManagerBut = ToolButton(ProgToolBar, "UpdateFileManagerBut");
    // The file manager update arrives with the system software work.
    UpdateFileManagerBut->setEnabled(false);
    connect(LoadProgToolBut, &QToolButton::clicked, this, &TMainForm::LoadProgToolButClick);
    connect(RemoveProgToolBut, &QToolButton::clicked, this, &TMainForm::RemoveProgToolButClick);
    RemoveProgToolBut->setEnabled(false);

    ProgramListView = new QTableWidget(0, 6, sheet);
    ProgramListView->setObjectName("ProgramListView");
    ProgramListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ProgramListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ProgramListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ProgramListView->setShowGrid(true);
    ProgramListView->verticalHeader()->hide();
    ProgramListView->verticalHeader()->setDefaultSectionSize(ProgramListView->fontMetrics().height() + 6);
    ProgramListView->horizontalHeader()->setHighlightSections(false);
    ProgramListView->setWordWrap(false);
    const int widths[6] = {30, 300, 70, 0, 120, 120};
    for (int c = 0; c < 6; ++c)
        if (widths[c])
            ProgramListView->setColumnWidth(c, widths[c]);

    ProgramsBox = new QGroupBox(sheet);
    ProgramsBox->setObjectName("ProgramsBox");
    ProgTotalLable = ValueLabel(ProgramsBox, "ProgTotalLable");
    ProgCapacityLabel = ValueLabel(ProgramsBox, "ProgCapacityLabel");
    ProgOccupSpaceLabel = ValueLabel(ProgramsBox, "ProgOccupSpaceLabel");
    ProgFreeSpaceLabel = ValueLabel(ProgramsBox, "ProgFreeSpaceLabel");
    ProgOccupSpaceGauge = new QProgressBar(ProgramsBox);
    ProgOccupSpaceGauge->setObjectName("ProgOccupSpaceGauge");
    ProgOccupSpaceGauge->setRange(0, 100);
    ProgOccupSpaceGauge->setValue(0);
    CaptionedRows(ProgramsBox, {{"ProgTotalCapt", ProgTotalLable},
                                {"ProgCapacityCapt", ProgCapacityLabel},
                                {"ProgOccupCapt", ProgOccupSpaceLabel},
                                {"ProgFreeCapt", ProgFreeSpaceLabel},
                                {"ProgGaugeCapt", ProgOccupSpaceGauge}});

    DeviceInfoBox = new QGroupBox(sheet);
    DeviceInfoBox->setObjectName("DeviceInfoBox");
    DeviceSNLabel = ValueLabel(DeviceInfoBox, "DeviceSNLabel");
    ManufDateLabel = ValueLabel(DeviceInfoBox, "ManufDateLabel");
    LoaderVersionLabel = ValueLabel(DeviceInfoBox, "LoaderVersionLabel");
    FPGAVersionLabel = ValueLabel(DeviceInfoBox, "FPGAVersionLabel");
    CaptionedRows(DeviceInfoBox, {{"SerialCapt", DeviceSNLabel},
                                  {"MadeAtCapt", ManufDateLabel},
                                  {"LoaderCapt", LoaderVersionLabel},
                                  {"FPGACapt", FPGAVersionLabel}});

    auto* side = new QVBoxLayout;
    side->addWidget(ProgramsBox);
    side->addWidget(DeviceInfoBox);
    side->addStretch();
    auto* body = new QHBoxLayout;
    body->addWidget(ProgramListView, 1);
    body->addLayout(side);
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(ProgToolBar);
    layout->addLayout(body, 1);
    return sheet;
}

QWidget* TMainForm::BuildResultPage(const char* name, int tag) {
    auto* page = new QWidget;
    page->setObjectName(name);
    page->setProperty(TagProperty, tag);
    new QVBoxLayout(page);
    if (!Panel3) {
        // One results panel serves both pages; it moves to whichever is active.
        Panel3 = new QWidget(page);
        Panel3->setObjectName("Panel3");
        ResultsPlaceholder = new QLabel(Panel3);
        ResultsPlaceholder->setObjectName("ResultsPlaceholder");
        ResultsPlaceholder->setAlignment(Qt::AlignCenter);
        ResultsPlaceholder->setWordWrap(true);
        ResultsPlaceholder->setFrameShape(QFrame::StyledPanel);
        auto* l = new QVBoxLayout(Panel3);
        l->addWidget(ResultsPlaceholder);
        page->layout()->addWidget(Panel3);
    }
    return page;
}

QLineEdit* TMainForm::LabeledEdit(QWidget* parent, const char* name, const QString& text) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    e->setProperty(TagProperty, PersistTag);
    return e;
}

QWidget* TMainForm::BuildDeveloperSheet() {
    // The production page speaks Russian only: it is used on the factory floor.
    auto* sheet = new QWidget;
    sheet->setObjectName("DeveloperSheet");

    auto* device = new QGroupBox("Прибор", sheet);
    device->setObjectName("DeviceGroup");
    DeviceSNEdit = LabeledEdit(device, "DeviceSNEdit", "08001");
    DayEdit = LabeledEdit(device, "DayEdit", "9");
    MonthEdit = LabeledEdit(device, "MonthEdit", "6");
    YearEdit = LabeledEdit(device, "YearEdit", "2008");
    HWVersionEdit = LabeledEdit(device, "HWVersionEdit", "100");
    for (QLineEdit* e : {DayEdit, MonthEdit})
        e->setMaximumWidth(40);
    YearEdit->setMaximumWidth(60);
    auto writeButton = [device](const char* name) {
        auto* b = new QToolButton(device);
        b->setObjectName(name);
        b->setIcon(QIcon(DrawIcon("WriteToDevice", 24)));
        b->setIconSize(QSize(24, 24));
        b->setToolTip("Записать в прибор");
        return b;
    };
    UpdateSNBut = writeButton("UpdateSNBut");
    UpdateManufDateBut = writeButton("UpdateManufDateBut");
    UpdateHWBut = writeButton("UpdateHWBut");
    connect(UpdateSNBut, &QToolButton::clicked, this, &TMainForm::UpdateSNButClick);
    connect(UpdateManufDateBut, &QToolButton::clicked, this, &TMainForm::UpdateManufDateButClick);
    connect(UpdateHWBut, &QToolButton::clicked, this, &TMainForm::UpdateHWButClick);
    auto* date = new QHBoxLayout;
    date->addWidget(DayEdit);
    date->addWidget(MonthEdit);
    date->addWidget(YearEdit);
    date->addStretch();
    auto* deviceGrid = new QGridLayout(device);
    deviceGrid->addWidget(new QLabel("Серийный номер", device), 0, 0);
    deviceGrid->addWidget(DeviceSNEdit, 0, 1);
    deviceGrid->addWidget(UpdateSNBut, 0, 2);
    deviceGrid->addWidget(new QLabel("Дата изготовления", device), 1, 0);
    deviceGrid->addLayout(date, 1, 1);
    deviceGrid->addWidget(UpdateManufDateBut, 1, 2);
    deviceGrid->addWidget(new QLabel("Версия HW", device), 2, 0);
    deviceGrid->addWidget(HWVersionEdit, 2, 1);
    deviceGrid->addWidget(UpdateHWBut, 2, 2);

    auto* system = new QGroupBox("Файловый менеджер", sheet);
    system->setObjectName("SystemGroup");
    auto* systemForm = new QGridLayout(system);
    systemForm->addWidget(new QLabel("Пакет файл. мэнеджера (*.spg)", system), 0, 0, 1, 2);
    systemForm->addWidget(LabeledEdit(system, "PackageFileEdit", QString()), 1, 0);
    systemForm->addWidget(LaterButton(system, "SetLoaderPathBut", "..."), 1, 1);
    systemForm->addWidget(LaterButton(system, "CreateSystemBut", "Прошить файловый менеджер"), 2, 0, 1, 2);
    systemForm->addWidget(new QLabel("Размер страницы памяти 1", system), 3, 0);
    systemForm->addWidget(LabeledEdit(system, "FlashPageSize1Edit", QString()), 3, 1);
    systemForm->addWidget(new QLabel("Размер страницы памяти 2", system), 4, 0);
    systemForm->addWidget(LabeledEdit(system, "FlashPageSize2Edit", QString()), 4, 1);

    auto* memory = new QGroupBox("Память прибора", sheet);
    memory->setObjectName("MemoryGroup");
    auto* memoryForm = new QGridLayout(memory);
    DefragTestBut = new QPushButton("Дефрагментация", memory);
    DefragTestBut->setObjectName("DefragTestBut");
    connect(DefragTestBut, &QPushButton::clicked, this, &TMainForm::DefragTestButClick);
    memoryForm->addWidget(DefragTestBut, 0, 0, 1, 2);
    memoryForm->addWidget(new QLabel("Путь к образу", memory), 1, 0, 1, 2);
    memoryForm->addWidget(LabeledEdit(memory, "ImageDirEdit", QString()), 2, 0);
    memoryForm->addWidget(LaterButton(memory, "SelectImageDirBut", "..."), 2, 1);
    memoryForm->addWidget(LaterButton(memory, "LoadFlashImage", "Скачать образы"), 3, 0, 1, 2);

    auto* panel = new QGroupBox("Разработчик", sheet);
    panel->setObjectName("DeveloperPanel");
    DeveloperPanel = panel;
    auto* panelForm = new QGridLayout(panel);
    panelForm->addWidget(new QLabel("Прошивка FPGA  (*.arc или *.rbf)", panel), 0, 0, 1, 2);
    panelForm->addWidget(LabeledEdit(panel, "FPGAFileEdit", QString()), 1, 0);
    panelForm->addWidget(LaterButton(panel, "SetFPGAFileBut", "..."), 1, 1);
    panelForm->addWidget(new QLabel("Версия (для .rbf)", panel), 2, 0);
    panelForm->addWidget(LabeledEdit(panel, "FPGAVersionEdit", "100"), 2, 1);
    panelForm->addWidget(LaterButton(panel, "SinkFPGAFileBut", "Прошить"), 3, 0, 1, 2);
    panelForm->addWidget(new QLabel("ID проги", panel), 4, 0);
    panelForm->addWidget(LabeledEdit(panel, "ProgIDEdit", "0"), 4, 1);
    panelForm->addWidget(new QLabel("Прошивка  (*.ldr)", panel), 5, 0, 1, 2);
    panelForm->addWidget(LabeledEdit(panel, "SinkFileEdit", QString()), 6, 0);
    panelForm->addWidget(LaterButton(panel, "SetSinkLoaderFileBut", "..."), 6, 1);
    panelForm->addWidget(LaterButton(panel, "SinkLoaderBut", "Прошить программу"), 7, 0, 1, 2);
    panelForm->addWidget(LaterButton(panel, "ExtractLdrBut", "Выделить ldr"), 8, 0, 1, 2);
    panel->setVisible(false);

    auto* left = new QVBoxLayout;
    left->addWidget(device);
    left->addWidget(system);
    left->addStretch();
    auto* middle = new QVBoxLayout;
    middle->addWidget(memory);
    middle->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(panel);
    right->addStretch();
    auto* layout = new QHBoxLayout(sheet);
    layout->addLayout(left);
    layout->addLayout(middle);
    layout->addLayout(right);
    layout->addStretch();
    return sheet;
}

void TMainForm::ApplyTexts() {
    setWindowTitle(Tr("IDS_MainCaption"));
    ToolsMenu->setTitle(Tr("IDS_MenuTools"));
    LanguageMenu->setTitle(Tr("IDS_MenuLanguage"));
    SynkMenuItem->setText(Tr("IDS_MenuSync"));
    HelpMenu->setTitle(Tr("IDS_MenuHelp"));
    AboutMenuItem->setText(Tr("IDS_AboutCaption"));
    ConnectToolBut->setToolTip(Tr("IDS_HintConnect"));
    SyncToolBut->setToolTip(Tr("IDS_HintSync"));
    PrintPreviewToolBut->setToolTip(Tr("IDS_HintPreview"));
    PrintToolBut->setToolTip(Tr("IDS_HintPrint"));
    TakeScreenShotBut->setToolTip(Tr("IDS_HintScreenShot"));
    HelpToolBut->setToolTip(Tr("IDS_AboutCaption"));
    LoadProgToolBut->setToolTip(Tr("IDS_HintInstall"));
    RemoveProgToolBut->setToolTip(Tr("IDS_HintRemove"));
    UpdateFileManagerBut->setToolTip(Tr("IDS_HintUpdateFileManager"));
    ProgramPages->setTabText(ProgramPages->indexOf(ProgramsSheet), Tr("IDS_DeviceSheet"));
    ProgramPages->setTabText(ProgramPages->indexOf(ImpedanceSheet), Tr("IDS_ImpedanceSheet"));
    ProgramPages->setTabText(ProgramPages->indexOf(EddyCurrentSheet), Tr("IDS_EddyCurrentSheet"));
    ProgramPages->setTabText(ProgramPages->indexOf(DeveloperSheet), Tr("IDS_DeveloperSheet"));
    ProgramListView->setHorizontalHeaderLabels({Tr("IDS_ColNumber"), Tr("IDS_ColName"), Tr("IDS_ColSize"),
                                                Tr("IDS_ColVersion"), Tr("IDS_ColLoadDate"),
                                                Tr("IDS_ColCreateDate")});
    ProgramsBox->setTitle(Tr("IDS_ProgramsBox"));
    DeviceInfoBox->setTitle(Tr("IDS_DeviceInfoBox"));
    for (const char* id : {"ProgTotalCapt", "ProgCapacityCapt", "ProgOccupCapt", "ProgFreeCapt",
                           "ProgGaugeCapt", "SerialCapt", "MadeAtCapt", "LoaderCapt", "FPGACapt"})
        findChild<QLabel*>(id)->setText(Tr(("IDS_" + std::string(id)).c_str()));
    ResultsPlaceholder->setText(Tr("IDS_ResultsPlaceholder"));
}

void TMainForm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        ApplyTexts();
    QMainWindow::changeEvent(event);
}

void TMainForm::SetConnectImage(int index) {
    ConnectImage = index;
    if (MainToolDisabledImages.size() > index)
        ConnectToolBut->setIcon(ToolIcon(MainToolImages[index], MainToolDisabledImages[index]));
}

bool TMainForm::TabShown(QWidget* page) const {
    return ProgramPages->isTabVisible(ProgramPages->indexOf(page));
}

bool TMainForm::DeveloperPanelShown() const {
    return !DeveloperPanel->isHidden();
}

int TMainForm::ShownLanguage() const {
    return Language.Active() == TLanguage::English ? TLanguage::English : TLanguage::Russian;
}
