/*
 * The device tab, with a toolbar to install, remove and update the system program, the program
 * table, a memory map, the space and identity boxes and a bar offering updates from a package
 * folder. Every figure is read from Ctx.Detector. ShowDetector refreshes the identity, the program
 * store and the update offer together. Each action first checks ProgramsUsable, then runs inside
 * Ctx.RunOperation with an install environment built from the context. On an exception it rereads
 * the program store before rethrowing, and it emits ProgramsChanged afterwards. Texts are
 * reapplied when the language changes.
 */
#include "DevicePage.h"

#include "ArcDefs.h"
#include "DefragForm.h"
#include "Detector.h"
#include "Error.h"
#include "FileDialogs.h"
#include "FlawRecord.h"
#include "Format.h"
#include "Icons.h"
#include "MemoryMap.h"
#include "MemoryMapWidget.h"
#include "PageContext.h"
#include "SystemUpdate.h"
#include "Texts.h"
#include "UpdateAll.h"
#include "UpdateAllForm.h"
#include "WidgetHelpers.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString Text(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

TDevicePage::TDevicePage(TPageContext& context, QWidget* parent) : QWidget(parent), Ctx(context) {
    setObjectName("ProgramsSheet");
    ProgToolBar = new QToolBar(this);
    ProgToolBar->setObjectName("ProgToolBar");
    ProgToolBar->setIconSize(QSize(32, 32));
    LoadProgToolBut = AddToolButton(ProgToolBar, "LoadProgToolBut");
    RemoveProgToolBut = AddToolButton(ProgToolBar, "RemoveProgToolBut");
    UpdateFileManagerBut = AddToolButton(ProgToolBar, "UpdateFileManagerBut");
    // Disabled until ShowIdentity finds a detector in a state that allows it.
    UpdateFileManagerBut->setEnabled(false);
    connect(LoadProgToolBut, &QToolButton::clicked, this, &TDevicePage::LoadProgToolButClick);
    connect(RemoveProgToolBut, &QToolButton::clicked, this, &TDevicePage::RemoveProgToolButClick);
    connect(UpdateFileManagerBut, &QToolButton::clicked, this, &TDevicePage::UpdateFileManagerButClick);
    RemoveProgToolBut->setEnabled(false);

    ProgramListView = new QTableWidget(0, 6, this);
    ProgramListView->setObjectName("ProgramListView");
    ProgramListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ProgramListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ProgramListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ProgramListView->setShowGrid(true);
    ProgramListView->verticalHeader()->hide();
    // The row height follows the font, six pixels above its line height.
    ProgramListView->verticalHeader()->setDefaultSectionSize(ProgramListView->fontMetrics().height() + 6);
    ProgramListView->horizontalHeader()->setHighlightSections(false);
    ProgramListView->setWordWrap(false);
    // Zero leaves the version column at its default. FillProgramList later widens columns 1 to 5
    // to fit their contents.
    const int widths[6] = {30, 300, 70, 0, 120, 120};
    for (int c = 0; c < 6; ++c)
        if (widths[c])
            ProgramListView->setColumnWidth(c, widths[c]);

    ProgramsBox = new QGroupBox(this);
    ProgramsBox->setObjectName("ProgramsBox");
    ProgTotalLable = ValueLabel(ProgramsBox, "ProgTotalLable");
    ProgCapacityLabel = ValueLabel(ProgramsBox, "ProgCapacityLabel");
    ProgOccupSpaceLabel = ValueLabel(ProgramsBox, "ProgOccupSpaceLabel");
    ProgFreeSpaceLabel = ValueLabel(ProgramsBox, "ProgFreeSpaceLabel");
    ProgOccupSpaceGauge = new QProgressBar(ProgramsBox);
    ProgOccupSpaceGauge->setObjectName("ProgOccupSpaceGauge");
    ProgOccupSpaceGauge->setRange(0, 100);
    ProgOccupSpaceGauge->setValue(0);
    // The caption labels get these object names; ApplyTexts looks them up by the same names, so
    // both lists must agree.
    CaptionedRows(ProgramsBox, {{"ProgTotalCapt", ProgTotalLable},
                                {"ProgCapacityCapt", ProgCapacityLabel},
                                {"ProgOccupCapt", ProgOccupSpaceLabel},
                                {"ProgFreeCapt", ProgFreeSpaceLabel},
                                {"ProgGaugeCapt", ProgOccupSpaceGauge}});

    DeviceInfoBox = new QGroupBox(this);
    DeviceInfoBox->setObjectName("DeviceInfoBox");
    DeviceSNLabel = ValueLabel(DeviceInfoBox, "DeviceSNLabel");
    ManufDateLabel = ValueLabel(DeviceInfoBox, "ManufDateLabel");
    LoaderVersionLabel = ValueLabel(DeviceInfoBox, "LoaderVersionLabel");
    FPGAVersionLabel = ValueLabel(DeviceInfoBox, "FPGAVersionLabel");
    CaptionedRows(DeviceInfoBox, {{"SerialCapt", DeviceSNLabel},
                                  {"MadeAtCapt", ManufDateLabel},
                                  {"LoaderCapt", LoaderVersionLabel},
                                  {"FPGACapt", FPGAVersionLabel}});

    UpdatesBar = new QWidget(this);
    UpdatesBar->setObjectName("UpdatesBar");
    UpdatesLabel = new QLabel(UpdatesBar);
    UpdatesLabel->setObjectName("UpdatesLabel");
    CheckUpdatesBut = new QPushButton(UpdatesBar);
    CheckUpdatesBut->setObjectName("CheckUpdatesBut");
    UpdateAllBut = new QPushButton(UpdatesBar);
    UpdateAllBut->setObjectName("UpdateAllBut");
    UpdateAllBut->setEnabled(false);
    connect(CheckUpdatesBut, &QPushButton::clicked, this, &TDevicePage::CheckUpdatesButClick);
    connect(UpdateAllBut, &QPushButton::clicked, this, &TDevicePage::UpdateAllButClick);
    auto* updates = new QHBoxLayout(UpdatesBar);
    updates->setContentsMargins(0, 0, 0, 0);
    updates->addWidget(UpdatesLabel);
    updates->addWidget(CheckUpdatesBut);
    updates->addWidget(UpdateAllBut);
    updates->addStretch();
    // Shown once a package folder is chosen.
    UpdatesBar->hide();
    UpdateAllForm = new TUpdateAllForm(this);
    MemoryMapBox = new QGroupBox(this);
    MemoryMapBox->setObjectName("MemoryMapBox");
    MemoryMapView = new TMemoryMapWidget(MemoryMapBox);
    // The map asks the page for names, so they follow the listed programs and the current
    // language.
    MemoryMapView->ProgramName = [this](const TMapRecord& r) { return MapProgramName(r); };
    DefragGainLabel = ValueLabel(MemoryMapBox, "DefragGainLabel");
    auto* gain = new QHBoxLayout;
    auto* gainCaption = new QLabel(MemoryMapBox);
    // This caption's text is set through the name lookup in ApplyTexts, like the group-box
    // captions.
    gainCaption->setObjectName("MapDefragGainCapt");
    gain->addWidget(gainCaption);
    gain->addWidget(DefragGainLabel);
    gain->addStretch();
    auto* mapLayout = new QVBoxLayout(MemoryMapBox);
    mapLayout->addWidget(MemoryMapView, 1);
    mapLayout->addLayout(gain);
    connect(ProgramListView, &QTableWidget::itemSelectionChanged, this,
            &TDevicePage::HighlightSelectedProgram);
    // Archive records are told apart by the workstation's own archive definitions.
    if (ArcDefsList.empty())
        BuildArcDefsList(DecodeFlawRecord);

    auto* side = new QVBoxLayout;
    side->addWidget(ProgramsBox);
    side->addWidget(DeviceInfoBox);
    side->addStretch();
    auto* main = new QVBoxLayout;
    // The program table gets two parts of the height for each part given to the map.
    main->addWidget(ProgramListView, 2);
    main->addWidget(MemoryMapBox, 1);
    auto* body = new QHBoxLayout;
    body->addLayout(main, 1);
    body->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ProgToolBar);
    layout->addWidget(UpdatesBar);
    layout->addLayout(body, 1);
    ApplyTexts();
}

void TDevicePage::ApplyTexts() {
    LoadProgToolBut->setToolTip(Tr("IDS_HintInstall"));
    RemoveProgToolBut->setToolTip(Tr("IDS_HintRemove"));
    UpdateFileManagerBut->setToolTip(Tr("IDS_HintUpdateFileManager"));
    ProgramListView->setHorizontalHeaderLabels({Tr("IDS_ColNumber"), Tr("IDS_ColName"), Tr("IDS_ColSize"),
                                                Tr("IDS_ColVersion"), Tr("IDS_ColLoadDate"),
                                                Tr("IDS_ColCreateDate")});
    CheckUpdatesBut->setText(Tr("IDS_CheckUpdatesBut"));
    UpdateAllBut->setText(Tr("IDS_UpdateAllBut"));
    ProgramsBox->setTitle(Tr("IDS_ProgramsBox"));
    DeviceInfoBox->setTitle(Tr("IDS_DeviceInfoBox"));
    MemoryMapBox->setTitle(Tr("IDS_MapBox"));
    for (const char* id :
         {"ProgTotalCapt", "ProgCapacityCapt", "ProgOccupCapt", "ProgFreeCapt", "ProgGaugeCapt", "SerialCapt",
          "MadeAtCapt", "LoaderCapt", "FPGACapt", "MapDefragGainCapt"})
        findChild<QLabel*>(id)->setText(Tr(("IDS_" + std::string(id)).c_str()));
}

void TDevicePage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        ApplyTexts();
        // Program names come in the language of the texts.
        FillProgramList(false);
        if (UpdatesBar->isVisible())
            UpdatesLabel->setText(MessageText(UpdatesAvailableMessage(Offer.Updates.size())));
        MemoryMapView->update();
    }
    QWidget::changeEvent(event);
}

void TDevicePage::SetIcons(const QList<QPixmap>& images) {
    QToolButton* buttons[] = {LoadProgToolBut, RemoveProgToolBut, UpdateFileManagerBut};
    // At most three icons are set; with fewer images the remaining buttons keep the icon they had.
    for (int i = 0; i < 3 && i < images.size(); ++i)
        buttons[i]->setIcon(ToolIcon(images[i]));
}

void TDevicePage::ShowDetector() {
    ShowIdentity();
    ShowProgramStore(true);
    // Quiet check: a folder that cannot be read is reported in the bar's label, not in an error
    // box.
    CheckUpdates(false);
}

void TDevicePage::ShowIdentity() {
    const TDetector& d = Ctx.Detector;
    // The loader version is known as soon as the record was read, with or without a system program.
    LoaderVersionLabel->setText(d.HasIdentity() ? Text(FormatVersion(d.DevInfo.VersionA)) : QString());
    // The serial number, date and FPGA version need both the identity record and a system program;
    // otherwise they are blank.
    bool system = d.HasIdentity() && d.DevInfo.HasSystemProgram();
    DeviceSNLabel->setText(system ? Text(FormatSerial(d.DevInfo.SerialNo)) : QString());
    ManufDateLabel->setText(system ? Text(d.DevInfo.MadeAt.DateText()) : QString());
    FPGAVersionLabel->setText(system ? Text(FormatVersion(d.DevInfo.FPGAVersion)) : QString());
    // Without a system program or a readable list the button stays, and says why when pressed.
    LoadProgToolBut->setEnabled(d.State() == TAttachState::Ready || d.State() == TAttachState::NoSystem);
    UpdateFileManagerBut->setEnabled(LoadProgToolBut->isEnabled());
}

void TDevicePage::ShowProgramStore(bool rebuild) {
    FillProgramList(rebuild);
    ShowMemoryMap();
    const TProgramList& programs = Ctx.Detector.Programs;
    if (!programs.Loaded()) {
        // No list read: no figures, rather than zeros that look like an empty archive.
        for (QLabel* l : {ProgTotalLable, ProgCapacityLabel, ProgOccupSpaceLabel, ProgFreeSpaceLabel})
            l->clear();
        ProgOccupSpaceGauge->setValue(0);
        RemoveProgToolBut->setEnabled(false);
        return;
    }
    TSpaceFigures space = programs.Space();
    ProgTotalLable->setText(QString::number(programs.Count()));
    ProgCapacityLabel->setText(Text(FormatKB(space.Capacity)));
    ProgOccupSpaceLabel->setText(Text(FormatKB(space.Occupied)));
    ProgFreeSpaceLabel->setText(Text(FormatKB(space.Free)));
    // A negative percent shows as an empty gauge.
    ProgOccupSpaceGauge->setValue(std::max(space.Percent(), 0));
    RemoveProgToolBut->setEnabled(programs.Count() != 0);
}

void TDevicePage::ShowMemoryMap() {
    // As the last reload of the list read it: every operation that changes memory 1 reloads, so
    // the map follows it without reading the device outside an operation.
    const TDetector& d = Ctx.Detector;
    const TMemoryMap& map = d.Programs.Map;
    // With no detector, or a map of size 0, the map, gain and tooltip are all cleared.
    if (!d.Present() || map.Size == 0) {
        MemoryMapView->Clear();
        DefragGainLabel->clear();
        MemoryMapView->setToolTip(QString());
        return;
    }
    MemoryMapView->SetMap(map);
    // A damaged map shows no defragmentation gain; its tooltip carries the damage message instead.
    DefragGainLabel->setText(map.Damaged ? QString() : Text(FormatKB(map.DefragGain())));
    MemoryMapView->setToolTip(map.Damaged ? MessageText(map.Damage) : QString());
    // The new map gets the highlight of the current table selection again.
    HighlightSelectedProgram();
}

void TDevicePage::HighlightSelectedProgram() {
    const TProgramList& programs = Ctx.Detector.Programs;
    int row = ProgramListView->currentRow();
    QList<QTableWidgetItem*> selected = ProgramListView->selectedItems();
    const TMapRecord* record = nullptr;
    // A record is looked up only with a selection, a row inside the program count and a program
    // view to index.
    if (!selected.isEmpty() && row >= 0 && row < programs.Count() && programs.ProgramView)
        record = MemoryMapView->Map().RecordAt(uint32_t(programs.ProgramView->Records[size_t(row)].Address));
    if (record)
        MemoryMapView->Highlight(record->ProgramId, record->Version);
    else
        MemoryMapView->Highlight(0, 0);
}

QString TDevicePage::MapProgramName(const TMapRecord& r) const {
    // The listed program of the same id, in the language of the texts; the system program by name.
    if (r.ProgramId == 1)
        return Tr("IDS_MapKindSystem");
    const TProgramList& programs = Ctx.Detector.Programs;
    const TMemoryMap& map = MemoryMapView->Map();
    // The first listed program whose map record has the same id gives the name; no match gives an
    // empty string.
    for (int i = 0; i < programs.Count(); ++i) {
        const TMapRecord* listed = map.RecordAt(uint32_t(programs.ProgramView->Records[size_t(i)].Address));
        if (listed && listed->ProgramId == r.ProgramId)
            return DeviceText(programs.ProgramName(i, Ctx.Language)) + " v" + Text(FormatVersion(r.Version));
    }
    return {};
}

void TDevicePage::FillProgramList(bool rebuild) {
    const TProgramList& programs = Ctx.Detector.Programs;
    int count = programs.Count();
    // Only a rebuild changes the row count. Without one, just the existing rows up to the program
    // count are rewritten.
    if (rebuild) {
        ProgramListView->clearContents();
        ProgramListView->setRowCount(count);
    }
    for (int i = 0; i < count && i < ProgramListView->rowCount(); ++i) {
        QString texts[6] = {QString::number(i + 1),
                            DeviceText(programs.ProgramName(i, Ctx.Language)),
                            Text(programs.Column(i, ColSize)),
                            Text(programs.Column(i, ColVersion)),
                            Text(programs.Column(i, ColLoadTime)),
                            Text(programs.Column(i, ColCreateTime))};
        for (int c = 0; c < 6; ++c) {
            QTableWidgetItem* item = ProgramListView->item(i, c);
            // Items are created once. The number is centred, the name keeps its default alignment
            // and the other columns are right-aligned.
            if (!item) {
                item = new QTableWidgetItem;
                if (c != 1)
                    item->setTextAlignment(c == 0 ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignVCenter);
                ProgramListView->setItem(i, c, item);
            }
            item->setText(texts[c]);
        }
    }
    // The widths are the layout's minimum; dates and names in a larger font must not be cut.
    QAbstractItemView* view = ProgramListView;
    QHeaderView* header = ProgramListView->horizontalHeader();
    // Column 0 keeps its width. The others grow to the largest of their current width, content
    // hint and header hint, so they never shrink here.
    for (int c = 1; c < 6; ++c)
        ProgramListView->setColumnWidth(c,
                                        std::max({ProgramListView->columnWidth(c), view->sizeHintForColumn(c),
                                                  header->sectionSizeHint(c)}));
}

bool TDevicePage::ProgramsUsable() {
    TDetector& d = Ctx.Detector;
    if (d.ProgramsUsable())
        return true;
    // The NoSystem state has its own message; any other state shows the attach error with its
    // detail.
    if (d.State() == TAttachState::NoSystem)
        Ctx.Prompter.ShowError(TMessage("IDS_NoSystemProgram"));
    else
        Ctx.Prompter.ShowError(TMessage("IDS_NoProgramList", {}, d.AttachError().Detail));
    return false;
}

void TDevicePage::ReloadAfterFailure() {
    // A notice still queued (the unplug that failed the transfer) must be seen first.
    QCoreApplication::processEvents();
    TDetector& d = Ctx.Detector;
    // The store is reread only if the device is still present and no notice is waiting; Guard
    // reports a failed reread itself.
    if (!d.NoticePending() && d.Present())
        Ctx.Guard([&] { d.LoadProgramStore(); });
}

void TDevicePage::LoadProgToolButClick() {
    if (!ProgramsUsable())
        return;
    // Gives RunInstall a package path, or an empty string when the dialog is cancelled or nothing
    // is chosen.
    auto nextFile = [this]() -> std::string {
        QFileDialog dialog(this);
        dialog.setFileMode(QFileDialog::ExistingFile);
        PrepareFileDialog(Tr("IDS_SelectPackage"), Ctx.ProgramDir, "(*.pkg)|*.PKG", {}, Ctx.LastPackagePath,
                          dialog);
        if (!Ctx.ExecFileDialog(dialog) || dialog.selectedFiles().isEmpty())
            return {};
        QString path = dialog.selectedFiles().first();
        // Remembered relative to the program directory, so the next dialog opens there.
        Ctx.LastPackagePath = ToProgramRelative(path, Ctx.ProgramDir);
        return path.toStdString();
    };
    Ctx.RunOperation([&] {
        TInstallEnv env = Ctx.Detector.InstallEnv(Ctx.Prompter, *Ctx.DefragForm, Ctx.Language,
                                                  Ctx.VerifyWrites, Ctx.Paths.BackupsDir.toStdString());
        try {
            RunInstall(env, nextFile);
        } catch (...) {
            ReloadAfterFailure();
            throw;
        }
    });
    // Emitted after RunOperation returns, so listeners reread the store.
    emit Ctx.ProgramsChanged();
}

void TDevicePage::RemoveProgToolButClick() {
    if (!ProgramsUsable() || Ctx.Detector.Programs.Count() == 0)
        return;
    int row = ProgramListView->currentRow();
    // With no current row the first program is taken, and selected so the user sees which one is
    // meant.
    if (row < 0) {
        row = 0;
        ProgramListView->selectRow(0);
    }
    Ctx.RunOperation([&] {
        TInstallEnv env = Ctx.Detector.InstallEnv(Ctx.Prompter, *Ctx.DefragForm, Ctx.Language,
                                                  Ctx.VerifyWrites, Ctx.Paths.BackupsDir.toStdString());
        try {
            // The store is reread only when RunRemove reports true.
            if (RunRemove(env, row))
                Ctx.Detector.LoadProgramStore();
        } catch (...) {
            ReloadAfterFailure();
            throw;
        }
    });
    emit Ctx.ProgramsChanged();
}

void TDevicePage::UpdateFileManagerButClick() {
    if (!ProgramsUsable())
        return;
    auto nextFile = [this]() -> std::string {
        QFileDialog dialog(this);
        dialog.setFileMode(QFileDialog::ExistingFile);
        PrepareFileDialog(Tr("IDS_SelectSysPackage"), Ctx.ProgramDir, "(*.spg)|*.SPG", {},
                          Ctx.LastSysPackagePath, dialog);
        if (!Ctx.ExecFileDialog(dialog) || dialog.selectedFiles().isEmpty())
            return {};
        QString path = dialog.selectedFiles().first();
        Ctx.LastSysPackagePath = ToProgramRelative(path, Ctx.ProgramDir);
        return path.toStdString();
    };
    // Filled by RunSystemUpdate through the pointer; 0 means no address was reported.
    uint32_t loaderDataAddress = 0;
    bool written = false;
    Ctx.RunOperation([&] {
        TInstallEnv env = Ctx.Detector.InstallEnv(Ctx.Prompter, *Ctx.DefragForm, Ctx.Language,
                                                  Ctx.VerifyWrites, Ctx.Paths.BackupsDir.toStdString());
        try {
            written = RunSystemUpdate(env, nextFile, &loaderDataAddress);
        } catch (...) {
            ReloadAfterFailure();
            throw;
        }
    });
    // The copy of the identity record follows what was written, so a rewrite of it keeps the address.
    if (loaderDataAddress)
        Ctx.Detector.DevInfo.LoaderDataAddr = loaderDataAddress;
    // The status message appears only when the system program was actually written.
    if (written)
        emit Ctx.StatusMessage(Tr("IDS_SystemUpdated"));
    emit Ctx.ProgramsChanged();
}

void TDevicePage::CheckUpdates(bool loud) {
    // The offer is reset first, so a check that stops early leaves no stale updates and a disabled
    // button.
    Offer = TFolderOffer();
    // The bar shows whenever a folder is set, even when the detector cannot be compared.
    UpdatesBar->setVisible(!Ctx.PackageFolder.isEmpty());
    UpdateAllBut->setEnabled(false);
    UpdatesLabel->clear();
    TDetector& d = Ctx.Detector;
    // Without a folder, a usable program list or an idle detector, the label stays empty.
    if (Ctx.PackageFolder.isEmpty() || !d.ProgramsUsable() || d.Busy())
        return;
    std::string why;
    if (!PackageFolder.Scan(Ctx.PackageFolder.toStdString(), why)) {
        TMessage m("IDS_PackageFolderUnreadable", {Ctx.PackageFolder.toStdString()}, why);
        // The label gets the message without its detail; only a loud check shows the full message,
        // detail included, in an error box.
        UpdatesLabel->setText(MessageText(TMessage(m.Id, m.Args)));
        if (loud)
            Ctx.Prompter.ShowError(m);
        return;
    }
    // Guard returns false when the comparison threw, after showing the error.
    bool compared = Ctx.Guard([&] {
        TInstallEnv env = Ctx.Detector.InstallEnv(Ctx.Prompter, *Ctx.DefragForm, Ctx.Language,
                                                  Ctx.VerifyWrites, Ctx.Paths.BackupsDir.toStdString());
        Offer = CompareWithInstalled(PackageFolder.Packages(), InstalledPrograms(env));
    });
    // The detector could not be read (the error was shown): no count rather than a wrong one.
    if (!compared)
        return;
    UpdatesLabel->setText(MessageText(UpdatesAvailableMessage(Offer.Updates.size())));
    // Update All is enabled only when at least one update was found.
    UpdateAllBut->setEnabled(!Offer.Updates.empty());
}

void TDevicePage::PackageFolderMenuItemClick() {
    // The dialog opens in the current package folder.
    QFileDialog dialog(this, Tr("IDS_SelectPackageFolder"), Ctx.PackageFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!Ctx.ExecFileDialog(dialog) || dialog.selectedFiles().isEmpty())
        return;
    Ctx.PackageFolder = dialog.selectedFiles().first();
    // Loud, since the user picked the folder just now.
    CheckUpdates(true);
}

void TDevicePage::CheckUpdatesButClick() {
    if (ProgramsUsable())
        CheckUpdates(true);
}

void TDevicePage::UpdateAllButClick() {
    if (!ProgramsUsable())
        return;
    // What the folder holds now, not what it held at attach.
    CheckUpdates(true);
    if (Offer.Updates.empty())
        return;
    // Keeping data is the default; the form may switch it off.
    bool keepData = true;
    if (!UpdateAllForm->Ask(Offer, Ctx.Language, keepData))
        return;
    TUpdateAllSummary summary;
    TUpdateAllOptions options;
    options.KeepData = keepData;
    // A copy: replacing Offer while the operation runs does not change what is run.
    std::vector<TPackageUpdate> updates = Offer.Updates;
    Ctx.RunOperation([&] {
        TInstallEnv env = Ctx.Detector.InstallEnv(Ctx.Prompter, *Ctx.DefragForm, Ctx.Language,
                                                  Ctx.VerifyWrites, Ctx.Paths.BackupsDir.toStdString());
        try {
            summary = RunUpdateAll(env, updates, options);
        } catch (...) {
            ReloadAfterFailure();
            throw;
        }
        // Updates that failed without throwing also lead to a reread of the store.
        if (summary.Count(TUpdateResult::Failed))
            ReloadAfterFailure();
    });
    // As after the system update's own button: a later rewrite of the identity keeps the address.
    if (summary.LoaderDataAddress)
        Ctx.Detector.DevInfo.LoaderDataAddr = summary.LoaderDataAddress;
    // No summary window when the run recorded no steps.
    if (!summary.Steps.empty())
        UpdateAllForm->ShowSummary(summary, Ctx.Language);
    // Emitted even after a failed run, so views follow whatever the store now holds.
    emit Ctx.ProgramsChanged();
}
