/*
 * Builds the production page from group boxes of line edits and buttons and runs its factory
 * operations: identity fields, the file-manager system, the FPGA image, program images, flash
 * image downloads and defragmentation. ShowDetector enables each button from the detector's state
 * and fills the edits from its identity record, or from the journal of an interrupted factory
 * write. Numbers pass EditNumber before anything is sent, and writes go through
 * TPageContext::RunLoggedWrite so each one leaves a production-log row, which reloads the grid
 * through ProductionLogged. After writes that touch the program list, the page emits
 * ProgramsChanged so other pages redraw.
 */
#include "ProductionPage.h"

#include "DefragForm.h"
#include "Detector.h"
#include "DeviceCommands.h"
#include "Error.h"
#include "FactoryWrite.h"
#include "FileDialogs.h"
#include "FlashImages.h"
#include "Format.h"
#include "FpgaWrite.h"
#include "Icons.h"
#include "Identity.h"
#include "LoadArcsForm.h"
#include "PageContext.h"
#include "ProductionLog.h"
#include "ProgramImageWrite.h"
#include "SystemFiles.h"
#include "Texts.h"
#include "WidgetHelpers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

TProductionPage::TProductionPage(TPageContext& context, QWidget* parent) : QWidget(parent), Ctx(context) {
    setObjectName("DeveloperSheet");
    setProperty(TagProperty, 0);
    auto* left = new QVBoxLayout;
    left->addWidget(BuildDeviceGroup());
    left->addWidget(BuildSystemGroup());
    left->addStretch();
    auto* middle = new QVBoxLayout;
    middle->addWidget(BuildMemoryGroup());
    middle->addWidget(BuildFpgaMissingGroup());
    // Stretch factor 1 gives the log group the column's spare height.
    middle->addWidget(BuildLogGroup(), 1);
    auto* right = new QVBoxLayout;
    right->addWidget(BuildDeveloperPanel());
    right->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(middle);
    layout->addLayout(right);
    layout->addStretch();
    // The grid is refilled each time the context reports a new log row; ShowDetector below fills
    // it once at construction.
    connect(&Ctx, &TPageContext::ProductionLogged, this, &TProductionPage::ShowProductionLog);
    ShowDetector();
}

QGroupBox* TProductionPage::BuildLogGroup() {
    auto* group = new QGroupBox("Журнал производства", this);
    group->setObjectName("ProductionLogGroup");
    // Six columns, one for each of the six cells built per row in ShowProductionLog.
    ProductionLogGrid = new QTableWidget(0, 6, group);
    ProductionLogGrid->setObjectName("ProductionLogGrid");
    ProductionLogGrid->setHorizontalHeaderLabels(
        {"Время", "Номер", "Операция", "Тест памяти", "Итог", "Ошибка"});
    ProductionLogGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ProductionLogGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ProductionLogGrid->verticalHeader()->hide();
    ProductionLogGrid->horizontalHeader()->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(ProductionLogGrid);
    return group;
}

void TProductionPage::ShowProductionLog() {
    // The grid is cleared first, so with no register or a failed read it stays empty rather than
    // showing old rows.
    ProductionLogGrid->setRowCount(0);
    TFleetRegister* reg = Ctx.Fleet ? Ctx.Fleet->Register() : nullptr;
    if (!reg)
        return;
    std::vector<TProductionRow> rows;
    TProductionFilter last;
    // At most LogRowsShown rows are asked for; their order is reversed when they are placed in the
    // grid.
    last.Limit = LogRowsShown;
    try {
        rows = reg->Production(last);
    } catch (const TKestaError& e) {
        // A read error goes to the status bar rather than a dialog, and the grid stays empty.
        emit Ctx.StatusMessage(MessageText(e.Message));
        return;
    }
    // The newest first: the write just made is at the top.
    ProductionLogGrid->setRowCount(int(rows.size()));
    int at = 0;
    // Rows are taken from the end of the vector, so the register's last row lands at grid row 0.
    for (auto r = rows.rbegin(); r != rows.rend(); ++r, ++at) {
        // A time that does not parse as an ISO date is shown as stored; a parsed one is shown in
        // local time.
        QDateTime time = QDateTime::fromString(r->Time, Qt::ISODate);
        const QStringList cells = {time.isValid() ? time.toLocalTime().toString("dd.MM.yyyy hh:mm:ss")
                                                  : r->Time,
                                   QString("%1").arg(r->Serial, 5, 10, QChar('0')),
                                   r->Operation,
                                   r->MemoryTest,
                                   r->Succeeded ? "успешно" : "ошибка",
                                   r->Error};
        for (int c = 0; c < cells.size(); ++c)
            ProductionLogGrid->setItem(at, c, new QTableWidgetItem(cells[c]));
    }
}

QGroupBox* TProductionPage::BuildDeviceGroup() {
    auto* device = new QGroupBox("Прибор", this);
    device->setObjectName("DeviceGroup");
    // When an edit is persisted, its object name is its key under Strings/ in the settings file,
    // and the text given here serves only until a stored value exists.
    DeviceSNEdit = PersistedEdit(device, "DeviceSNEdit", "08001");
    DayEdit = PersistedEdit(device, "DayEdit", "9");
    MonthEdit = PersistedEdit(device, "MonthEdit", "6");
    YearEdit = PersistedEdit(device, "YearEdit", "2008");
    HWVersionEdit = PersistedEdit(device, "HWVersionEdit", "100");
    for (QLineEdit* e : {DayEdit, MonthEdit})
        e->setMaximumWidth(40);
    YearEdit->setMaximumWidth(60);
    // All three write buttons share one icon, icon size and tooltip; only their names and the
    // slots connected below differ.
    auto writeButton = [device](const char* name) {
        auto* b = new QToolButton(device);
        b->setObjectName(name);
        b->setIcon(ToolIcon(DrawIcon("WriteToDevice", 24)));
        b->setIconSize(QSize(24, 24));
        b->setToolTip("Записать в прибор");
        return b;
    };
    UpdateSNBut = writeButton("UpdateSNBut");
    UpdateManufDateBut = writeButton("UpdateManufDateBut");
    UpdateHWBut = writeButton("UpdateHWBut");
    connect(UpdateSNBut, &QToolButton::clicked, this, &TProductionPage::UpdateSNButClick);
    connect(UpdateManufDateBut, &QToolButton::clicked, this, &TProductionPage::UpdateManufDateButClick);
    connect(UpdateHWBut, &QToolButton::clicked, this, &TProductionPage::UpdateHWButClick);
    auto* date = new QHBoxLayout;
    date->addWidget(DayEdit);
    date->addWidget(MonthEdit);
    date->addWidget(YearEdit);
    date->addStretch();
    auto* grid = new QGridLayout(device);
    grid->addWidget(new QLabel("Серийный номер", device), 0, 0);
    grid->addWidget(DeviceSNEdit, 0, 1);
    grid->addWidget(UpdateSNBut, 0, 2);
    grid->addWidget(new QLabel("Дата изготовления", device), 1, 0);
    grid->addLayout(date, 1, 1);
    grid->addWidget(UpdateManufDateBut, 1, 2);
    grid->addWidget(new QLabel("Версия HW", device), 2, 0);
    grid->addWidget(HWVersionEdit, 2, 1);
    grid->addWidget(UpdateHWBut, 2, 2);
    return device;
}

QGroupBox* TProductionPage::BuildSystemGroup() {
    auto* system = new QGroupBox("Файловый менеджер", this);
    system->setObjectName("SystemGroup");
    auto* form = new QGridLayout(system);
    // RepeatLabel goes in row 5, below the page-size rows 3 and 4, even though it is added before
    // them.
    form->addWidget(new QLabel("Пакет файл. мэнеджера (*.spg)", system), 0, 0, 1, 2);
    PackageFileEdit = PersistedEdit(system, "PackageFileEdit", QString());
    form->addWidget(PackageFileEdit, 1, 0);
    form->addWidget(
        ChooserButton(system, "SetLoaderPathBut", PackageFileEdit, "Выберите файл пакета", "(*.spg)|*.SPG"),
        1, 1);
    CreateSystemBut = new QPushButton("Прошить файловый менеджер", system);
    CreateSystemBut->setObjectName("CreateSystemBut");
    connect(CreateSystemBut, &QPushButton::clicked, this, &TProductionPage::CreateSystemButClick);
    form->addWidget(CreateSystemBut, 2, 0, 1, 2);
    RepeatLabel = new QLabel(system);
    RepeatLabel->setObjectName("RepeatLabel");
    RepeatLabel->setWordWrap(true);
    RepeatLabel->hide();
    form->addWidget(RepeatLabel, 5, 0, 1, 2);
    form->addWidget(new QLabel("Размер страницы памяти 1", system), 3, 0);
    // Neither page-size edit is kept in a member, so no code on this page reads their values.
    form->addWidget(PersistedEdit(system, "FlashPageSize1Edit", QString()), 3, 1);
    form->addWidget(new QLabel("Размер страницы памяти 2", system), 4, 0);
    form->addWidget(PersistedEdit(system, "FlashPageSize2Edit", QString()), 4, 1);
    return system;
}

QGroupBox* TProductionPage::BuildMemoryGroup() {
    auto* memory = new QGroupBox("Память прибора", this);
    memory->setObjectName("MemoryGroup");
    auto* form = new QGridLayout(memory);
    DefragTestBut = new QPushButton("Дефрагментация", memory);
    DefragTestBut->setObjectName("DefragTestBut");
    connect(DefragTestBut, &QPushButton::clicked, this, &TProductionPage::DefragTestButClick);
    form->addWidget(DefragTestBut, 0, 0, 1, 2);
    form->addWidget(new QLabel("Путь к образу", memory), 1, 0, 1, 2);
    ImageDirEdit = PersistedEdit(memory, "ImageDirEdit", QString());
    SelectImageDirBut = new QPushButton("...", memory);
    SelectImageDirBut->setObjectName("SelectImageDirBut");
    LoadFlashImage = new QPushButton("Скачать образы", memory);
    LoadFlashImage->setObjectName("LoadFlashImage");
    connect(SelectImageDirBut, &QPushButton::clicked, this, &TProductionPage::SelectImageDirButClick);
    connect(LoadFlashImage, &QPushButton::clicked, this, &TProductionPage::LoadFlashImageClick);
    form->addWidget(ImageDirEdit, 2, 0);
    form->addWidget(SelectImageDirBut, 2, 1);
    form->addWidget(LoadFlashImage, 3, 0, 1, 2);
    return memory;
}

QGroupBox* TProductionPage::BuildFpgaMissingGroup() {
    auto* group = new QGroupBox("Прошивка FPGA", this);
    group->setObjectName("FpgaMissingGroup");
    // Kept so ShowDetector can show the group only when the detector lacks an FPGA image; it
    // starts hidden.
    FpgaMissingGroup = group;
    auto* form = new QVBoxLayout(group);
    auto* text = new QLabel("В памяти прибора нет образа FPGA: его запись могла быть прервана.", group);
    text->setWordWrap(true);
    form->addWidget(text);
    WriteMissingFpgaBut = new QPushButton("Записать образ FPGA...", group);
    WriteMissingFpgaBut->setObjectName("WriteMissingFpgaBut");
    connect(WriteMissingFpgaBut, &QPushButton::clicked, this, &TProductionPage::WriteMissingFpgaButClick);
    form->addWidget(WriteMissingFpgaBut);
    group->setVisible(false);
    return group;
}

QGroupBox* TProductionPage::BuildDeveloperPanel() {
    auto* panel = new QGroupBox("Разработчик", this);
    panel->setObjectName("DeveloperPanel");
    DeveloperPanel = panel;
    auto* form = new QGridLayout(panel);
    form->addWidget(new QLabel("Прошивка FPGA  (*.arc или *.rbf)", panel), 0, 0, 1, 2);
    FPGAFileEdit = PersistedEdit(panel, "FPGAFileEdit", QString());
    form->addWidget(FPGAFileEdit, 1, 0);
    form->addWidget(ChooserButton(panel, "SetFPGAFileBut", FPGAFileEdit, "Выберите файл прошивки загрузчика",
                                  "*.rbf|*.RBF|*.arc|*.ARC"),
                    1, 1);
    form->addWidget(new QLabel("Версия (для .rbf)", panel), 2, 0);
    FPGAVersionEdit = PersistedEdit(panel, "FPGAVersionEdit", "100");
    form->addWidget(FPGAVersionEdit, 2, 1);
    SinkFPGAFileBut = new QPushButton("Прошить", panel);
    SinkFPGAFileBut->setObjectName("SinkFPGAFileBut");
    connect(SinkFPGAFileBut, &QPushButton::clicked, this, &TProductionPage::SinkFPGAFileButClick);
    form->addWidget(SinkFPGAFileBut, 3, 0, 1, 2);
    form->addWidget(new QLabel("ID проги", panel), 4, 0);
    ProgIDEdit = PersistedEdit(panel, "ProgIDEdit", "0");
    form->addWidget(ProgIDEdit, 4, 1);
    form->addWidget(new QLabel("Прошивка  (*.ldr)", panel), 5, 0, 1, 2);
    SinkFileEdit = PersistedEdit(panel, "SinkFileEdit", QString());
    form->addWidget(SinkFileEdit, 6, 0);
    form->addWidget(ChooserButton(panel, "SetSinkLoaderFileBut", SinkFileEdit,
                                  "Выберите файл прошивки загрузчика", "(*.ldr)|*.LDR"),
                    6, 1);
    SinkLoaderBut = new QPushButton("Прошить программу", panel);
    SinkLoaderBut->setObjectName("SinkLoaderBut");
    connect(SinkLoaderBut, &QPushButton::clicked, this, &TProductionPage::SinkLoaderButClick);
    form->addWidget(SinkLoaderBut, 7, 0, 1, 2);
    ExtractLdrBut = new QPushButton("Выделить ldr", panel);
    ExtractLdrBut->setObjectName("ExtractLdrBut");
    connect(ExtractLdrBut, &QPushButton::clicked, this, &TProductionPage::ExtractLdrButClick);
    form->addWidget(ExtractLdrBut, 8, 0, 1, 2);
    // Hidden at construction; SetDeveloperPanelShown shows it from the window's Panel setting.
    panel->setVisible(false);
    return panel;
}

void TProductionPage::SetDeveloperPanelShown(bool shown) {
    DeveloperPanel->setVisible(shown);
}

bool TProductionPage::DeveloperPanelShown() const {
    // isHidden rather than isVisible, so the answer stays right while the page's own tab is not
    // shown.
    return !DeveloperPanel->isHidden();
}

void TProductionPage::ShowDetector() {
    const TDetector& d = Ctx.Detector;
    // The log grid is reloaded on every call, whatever the detector's state.
    ShowProductionLog();
    // Writes need a record read from this detector; after a failed attach there is none. A record
    // without plausible geometry (a factory write cut off) would be written back as it is.
    bool identity = d.HasIdentity() && GeometryPlausible(d.DevInfo);
    for (QToolButton* b : {UpdateSNBut, UpdateManufDateBut, UpdateHWBut})
        b->setEnabled(identity);
    // Defragmentation is offered only in the Ready state, not merely when an identity was read.
    DefragTestBut->setEnabled(d.State() == TAttachState::Ready);
    // A fresh system needs the geometry of the record read (or of a cut write's journal), not a
    // working program list.
    CreateSystemBut->setEnabled(d.HasIdentity());
    // The image sizes come from the identity record.
    LoadFlashImage->setEnabled(identity);
    // The FPGA image replaces a record of the program list's memory; a program image needs the
    // identity's loader address and memory sizes.
    SinkFPGAFileBut->setEnabled(d.ProgramsUsable());
    SinkLoaderBut->setEnabled(identity);
    // A detector without an FPGA image is offered the write, developer panel shown or not.
    FpgaMissingGroup->setVisible(d.ProgramsUsable() && d.FpgaImageMissing);
    // A factory write that was cut off is offered again as it was started.
    bool repeat =
        d.HasIdentity() && d.Interrupted && d.Interrupted->Operation == TJournalOperation::FactoryWrite;
    RepeatLabel->setVisible(repeat);
    if (repeat) {
        const TOperationJournal& j = *d.Interrupted;
        PackageFileEdit->setText(QDir::toNativeSeparators(QFile::decodeName(j.Source.c_str())));
        DeviceSNEdit->setText(QString::fromStdString(FormatSerial(j.NewSerial)));
        RepeatLabel->setText(
            QString("Заводская запись системы из %1 (начата %2) была прервана. Нажмите «%3», "
                    "чтобы выполнить её снова: размеры памяти будут взяты из журнала %4.")
                .arg(QDir::toNativeSeparators(QFile::decodeName(j.Source.c_str())),
                     QString::fromStdString(j.Started), CreateSystemBut->text(),
                     QDir::toNativeSeparators(QFile::decodeName(j.File.c_str()))));
        return; // the rest of the fields keep what the factory typed for that write
    }
    if (!identity || !d.DevInfo.HasSystemProgram())
        return; // the edits keep what the factory typed
    DeviceSNEdit->setText(QString::fromStdString(FormatSerial(d.DevInfo.SerialNo)));
    DayEdit->setText(QString::number(d.DevInfo.MadeAt.Day()));
    MonthEdit->setText(QString::number(d.DevInfo.MadeAt.Month()));
    YearEdit->setText(QString::number(d.DevInfo.MadeAt.Year()));
    HWVersionEdit->setText(QString::number(d.DevInfo.VersionB));
}

// Parses the trimmed text as a base-10 number. On failure or when the value is out of range, it
// shows the error, focuses and selects the edit for retyping, and returns false; value is written
// even then. Example: " 42 " checked against 1 to 31 parses as 42, fails the range and shows a
// message quoting "42".
bool TProductionPage::EditNumber(QLineEdit* edit, int64_t min, int64_t max, int64_t& value) {
    bool ok = false;
    QString text = edit->text().trimmed();
    value = text.toLongLong(&ok, 10);
    if (!ok) {
        // The not-a-number message quotes the text as typed, spaces included; the range message
        // below quotes the trimmed text.
        Ctx.Prompter.ShowErrorText(TrFormat("IDS_NotANumber", {edit->text()}));
    } else if (value < min || value > max) {
        Ctx.Prompter.ShowErrorText(
            TrFormat("IDS_NumberOutOfRange", {text, QString::number(min), QString::number(max)}));
        ok = false;
    }
    if (!ok) {
        edit->setFocus();
        edit->selectAll();
    }
    return ok;
}

void TProductionPage::WriteIdentity(const std::function<void(TDeviceInfo&)>& change) {
    // The change is applied to a copy only to build the log row with the identity as it will be;
    // the detector applies the same change again inside the write.
    TDeviceInfo wanted = Ctx.Detector.DevInfo;
    change(wanted);
    bool written = false;
    // written is set only when the write lambda runs to its end, so a write that throws, or never
    // runs, shows no success message.
    TLoggedWrite logged{ProductionRowFor(wanted, "identity", {}), [&] {
                            Ctx.Detector.WriteIdentity(change);
                            return written = true;
                        }};
    Ctx.RunLoggedWrite(std::move(logged));
    if (written)
        emit Ctx.StatusMessage(Tr("IDS_IdentityWritten"));
}

void TProductionPage::UpdateSNButClick() {
    int64_t serial;
    // The change lambda reads serial by reference, and WriteIdentity calls it before
    // UpdateSNButClick returns.
    if (EditNumber(DeviceSNEdit, 0, TIdentityLimits::MaxSerial, serial))
        WriteIdentity([&](TDeviceInfo& i) { SetSerialNumber(i, uint32_t(serial)); });
}

void TProductionPage::UpdateManufDateButClick() {
    // Out-of-range parts would be cut to their bit fields and come back as another date.
    int64_t day, month, year;
    using L = TIdentityLimits;
    // The && chain stops at the first bad field, so only one error is shown and that edit keeps
    // the focus.
    if (EditNumber(DayEdit, L::MinDay, L::MaxDay, day) &&
        EditNumber(MonthEdit, L::MinMonth, L::MaxMonth, month) &&
        EditNumber(YearEdit, L::MinYear, L::MaxYear, year))
        WriteIdentity([&](TDeviceInfo& i) { SetManufactureDate(i, int(day), int(month), int(year)); });
}

void TProductionPage::UpdateHWButClick() {
    int64_t version;
    if (EditNumber(HWVersionEdit, 0, TIdentityLimits::MaxHardwareVersion, version))
        WriteIdentity([&](TDeviceInfo& i) { SetHardwareVersion(i, uint32_t(version)); });
}

void TProductionPage::DefragTestButClick() {
    // The environment is built inside the operation, so any exception from building it is caught
    // and shown like the write's own.
    Ctx.RunOperation([&] {
        TInstallEnv env = Ctx.Detector.InstallEnv(Ctx.Prompter, *Ctx.DefragForm, Ctx.Language,
                                                  Ctx.VerifyWrites, Ctx.Paths.BackupsDir.toStdString());
        DefragmentAndReload(env);
        SendProgramsChanged(Ctx.Detector.Usb);
    });
    // Emitted whatever the outcome, so other pages read the program list again even after a failed
    // defragmentation.
    emit Ctx.ProgramsChanged();
}

void TProductionPage::SelectImageDirButClick() {
    // The dialog opens in the folder currently typed in the edit.
    QFileDialog dialog(this, "Выберите путь для сохранения образов:))", ImageDirEdit->text());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (Ctx.ExecFileDialog(dialog) && !dialog.selectedFiles().isEmpty())
        ImageDirEdit->setText(QDir::toNativeSeparators(dialog.selectedFiles().first()));
}

void TProductionPage::LoadFlashImageClick() {
    TDetector& d = Ctx.Detector;
    QString folder = ImageDirEdit->text().trimmed();
    // The folder goes to the device code in the platform's file-name encoding, from the trimmed
    // text.
    std::string target = QFile::encodeName(folder).toStdString();
    std::array<uint32_t, 2> sizes{d.DevInfo.FlashSize[0], d.DevInfo.FlashSize[1]};
    TLoadArcsForm* form = Ctx.LoadArcsForm;
    bool saved = false;
    auto download = [&] {
        TFlashImageProgress progress;
        if (form)
            progress = {[form](int p) { form->SetCurrent(p); }, [form](int p) { form->SetTotal(p); }};
        DownloadFlashImages(d.Usb, sizes, target, progress);
        saved = true;
    };
    Ctx.RunOperation([&] {
        // A folder or sizes that cannot work are refused before the window opens.
        CheckFlashImageTarget(sizes, target);
        if (!form)
            return download();
        // A failure is told above the window, which stays open at the point where it stopped.
        form->Prepare(Tr("IDS_SyncFlashes"), [&] { return Ctx.Guard(download); });
        form->exec();
    });
    if (saved)
        emit Ctx.StatusMessage(TrFormat("IDS_ImagesSaved", {QDir::toNativeSeparators(folder)}));
}

QPushButton* TProductionPage::ChooserButton(QWidget* parent, const char* name, QLineEdit* edit,
                                            const QString& title, const QString& filter) {
    auto* b = new QPushButton("...", parent);
    b->setObjectName(name);
    // The edit pointer, title and filter are captured by value, because the slot runs long after
    // ChooserButton has returned.
    connect(b, &QPushButton::clicked, this, [this, edit, title, filter] {
        QFileDialog dialog(this);
        // The edit's text is set to whatever ChooseFile returns, with the current text passed in
        // as the starting choice.
        edit->setText(ChooseFile(title, Ctx.ProgramDir, filter, edit->text(), dialog, Ctx.ProgramDir,
                                 [this](QFileDialog& d) { return Ctx.ExecFileDialog(d); }));
    });
    return b;
}

void TProductionPage::ExtractLdrButClick() {
    QFileDialog open(this);
    QString chosen = ChooseFile("Выберите файл системного пакета", Ctx.ProgramDir, "*.spg|*.SPG", {}, open,
                                Ctx.ProgramDir, [this](QFileDialog& d) { return Ctx.ExecFileDialog(d); });
    if (chosen.isEmpty())
        return;
    // A relative choice is resolved against the program directory before the package is read.
    QString package = ResolvePath(Ctx.ProgramDir, chosen);
    // The package is read before the save dialog, so a file that cannot be read ends here.
    TByteVec loader;
    if (!Ctx.Guard([&] { loader = ExtractLoader(QFile::encodeName(package).toStdString()); }))
        return;
    QFileDialog save(this);
    save.setAcceptMode(QFileDialog::AcceptSave);
    // Proposed under the package's name with ".ldr": accepting the package's own name would
    // replace the package with its loader.
    QFileInfo info(package);
    // Example: for C:/pkg/sys.v2.spg the proposal is C:/pkg/sys.v2.ldr, since completeBaseName
    // keeps everything but the last suffix.
    QString proposed = info.dir().filePath(info.completeBaseName() + ".ldr");
    PrepareFileDialog("Сохранение ldf", Ctx.ProgramDir, "(*.ldr)|*.ldr", {}, proposed, save);
    if (!Ctx.ExecFileDialog(save) || save.selectedFiles().isEmpty())
        return;
    QString target = save.selectedFiles().first();
    // A save that fails is reported with the chosen file's native path.
    if (!SaveFileWhole(loader, QFile::encodeName(target).toStdString()))
        Ctx.Prompter.ShowError(
            TMessage("IDS_FileWriteFailed", {QDir::toNativeSeparators(target).toStdString()}));
}

void TProductionPage::CreateSystemButClick() {
    // Every field is checked before the detector is touched: parts out of range would be cut to
    // their bit fields and written as another date or number.
    int64_t serial, day, month, year, version;
    using L = TIdentityLimits;
    if (!EditNumber(DeviceSNEdit, 0, L::MaxSerial, serial) ||
        !EditNumber(DayEdit, L::MinDay, L::MaxDay, day) ||
        !EditNumber(MonthEdit, L::MinMonth, L::MaxMonth, month) ||
        !EditNumber(YearEdit, L::MinYear, L::MaxYear, year) ||
        !EditNumber(HWVersionEdit, 0, L::MaxHardwareVersion, version))
        return;
    TDetector& d = Ctx.Detector;
    // Checked after the fields, so bad input is reported first even when no identity has been
    // read.
    if (!d.HasIdentity()) {
        Ctx.Prompter.ShowError(TMessage("IDS_NoIdentity"));
        return;
    }
    // The narrowing casts stay in range because each value passed its EditNumber limits above.
    TFactoryFields fields{uint32_t(serial), int(day), int(month), int(year), uint32_t(version)};
    std::string path =
        QFile::encodeName(ResolvePath(Ctx.ProgramDir, PackageFileEdit->text().trimmed())).toStdString();
    bool written = false;
    // The log row's last hook reads env.MemoryTestPassed by reference, so it sees what FlashSystem
    // set during the write.
    TFactoryEnv env{d.Usb, d.DevInfo, Ctx.Prompter, Ctx.VerifyWrites, d.JournalFolder};
    TLoggedWrite logged{ProductionRowFor(FactoryIdentity(d.DevInfo, fields), "flash-system", {path}),
                        [&] { return written = FlashSystem(env, path, fields); },
                        {},
                        {},
                        [&] { return env.MemoryTestPassed; }};
    // tried is false when the write ended in a shown error; with written, this decides whether the
    // detector is attached again.
    bool tried = Ctx.RunLoggedWrite(std::move(logged));
    // Identity and program list as they now stand; a write that failed part way changed them too.
    if ((written || !tried) && d.Present())
        Ctx.RunOperation([&] { d.Attach(); });
    if (written)
        emit Ctx.StatusMessage(Tr("IDS_SystemUpdated"));
    // Emitted whatever the outcome, since even a failed system write may have changed the program
    // list.
    emit Ctx.ProgramsChanged();
}

void TProductionPage::SinkFPGAFileButClick() {
    QString path = ResolvePath(Ctx.ProgramDir, FPGAFileEdit->text());
    if (!QFileInfo(path).isFile()) {
        Ctx.Prompter.ShowErrorText(QString("Файл не найден: %1").arg(QDir::toNativeSeparators(path)));
        return;
    }
    // The version matters for a bitstream only; a ready record carries its own.
    int64_t version = 0;
    // The version edit is checked only for a bitstream; for any other file the version passed
    // stays 0.
    if (IsFpgaBitstream(QFile::encodeName(path).toStdString()) &&
        !EditNumber(FPGAVersionEdit, 0, 0xFFFF, version))
        return;
    bool written = false;
    const std::string file = QFile::encodeName(path).toStdString();
    TLoggedWrite logged{ProductionRowFor(Ctx.Detector.DevInfo, "flash-fpga", {file}), [&] {
                            TInstallEnv env =
                                Ctx.Detector.InstallEnv(Ctx.Prompter, *Ctx.DefragForm, Ctx.Language,
                                                        Ctx.VerifyWrites, Ctx.Paths.BackupsDir.toStdString());
                            written = RunFpgaWrite(env, file, uint16_t(version));
                            if (!written)
                                return false;
                            // The identity now reports the new image's version; a detector still restarting
                            // answers at its next attach instead.
                            try {
                                Ctx.Detector.DevInfo.FPGAVersion =
                                    QueryDeviceInfo(Ctx.Detector.Usb).FPGAVersion;
                            } catch (const TKestaError&) {
                            }
                            return true;
                        }};
    Ctx.RunLoggedWrite(std::move(logged));
    // The old record is gone from the list and the space figures, whatever the end.
    emit Ctx.ProgramsChanged();
    if (written) {
        // The detector holds an image again: the offer to write one goes.
        Ctx.Detector.FpgaImageMissing = false;
        ShowDetector();
        emit Ctx.StatusMessage(Tr("IDS_FpgaWritten"));
    }
}

void TProductionPage::WriteMissingFpgaButClick() {
    QFileDialog dialog(this);
    QString chosen = ChooseFile("Выберите файл прошивки загрузчика", Ctx.ProgramDir,
                                "*.rbf|*.RBF|*.arc|*.ARC", FPGAFileEdit->text(), dialog, Ctx.ProgramDir,
                                [this](QFileDialog& d) { return Ctx.ExecFileDialog(d); });
    if (chosen.isEmpty())
        return;
    // The choice is stored in the developer panel's edit, which the normal FPGA write then reads,
    // even while that panel is hidden.
    FPGAFileEdit->setText(chosen);
    SinkFPGAFileButClick();
}

void TProductionPage::SinkLoaderButClick() {
    int64_t id;
    // The program id must fit the 16 bits it is cast to below.
    if (!EditNumber(ProgIDEdit, 0, 0xFFFF, id))
        return;
    QString path = ResolvePath(Ctx.ProgramDir, SinkFileEdit->text());
    TDetector& d = Ctx.Detector;
    std::optional<TImageTarget> written;
    const std::string file = QFile::encodeName(path).toStdString();
    TLoggedWrite logged{ProductionRowFor(d.DevInfo, "flash-program", {file}), [&] {
                            // On success, written holds the memory id and address the image went
                            // to, which the status message shows; an empty result means nothing
                            // was written.
                            written = RunProgramImageWrite(d.Usb, d.Programs.StoreView.get(), d.DevInfo,
                                                           Ctx.Prompter, uint16_t(id), file, Ctx.VerifyWrites,
                                                           {d.JournalFolder, d.DevInfo.SerialNo, {}});
                            return written.has_value();
                        }};
    Ctx.RunLoggedWrite(std::move(logged));
    if (written)
        emit Ctx.StatusMessage(
            TrFormat("IDS_ImageWritten",
                     {QString::number(written->MemID), QString::fromStdString(FormatHex(written->Address))}));
}
