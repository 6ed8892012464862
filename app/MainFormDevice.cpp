// The main window's device side: the connection check, the identity read, the program list and
// the factory's identity writes.
#include "MainForm.h"

#include "DeviceCommands.h"
#include "Error.h"
#include "Format.h"
#include "Identity.h"
#include "Texts.h"
#include "UsbConnection.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

namespace {

QString Text(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

bool TMainForm::Guard(const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const TKestaError& e) {
        Prompter.ShowError(e.Message);
    } catch (const std::exception& e) {
        // Nothing may leave a handler into the event loop; the user still learns what failed.
        Prompter.ShowErrorText(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

void TMainForm::ApplyConnectionState(bool connected, bool ready) {
    SetConnectImage(connected ? 1 : 0);
    ProgramPages->setTabVisible(ProgramPages->indexOf(ProgramsSheet), ready);
    if (FactoryMode)
        ProgramPages->setTabVisible(ProgramPages->indexOf(DeveloperSheet), ready);
    if (ready)
        ProgramPages->setCurrentIndex(0);
    SyncToolBut->setEnabled(ready);
    SynkMenuItem->setEnabled(ready);
    TakeScreenShotBut->setEnabled(connected);
}

void TMainForm::UpdateUSBConTimerTimer() {
    if (!Usb.CheckConnection())
        return;
    if (Usb.Connected && !Usb.Handle) {
        // On the bus but not opened: on Linux nearly always the access rights of its device node.
        ApplyConnectionState(true, false);
        TakeScreenShotBut->setEnabled(false);
        Prompter.ShowErrorText(Tr("IDS_DeviceOpenFailed"));
        return;
    }
    bool ready = false;
    if (Usb.Connected) {
        try {
            ready = IsServiceReady(Usb);
        } catch (const TDeviceError& e) {
            // A detector that does not answer its state is treated as not ready; the user is told
            // without a box, since plugging in is not something to acknowledge.
            statusBar()->showMessage(TrFormat("IDS_DeviceNoAnswer", {MessageText(e.Message)}));
        }
    }
    ApplyConnectionState(Usb.Connected, ready);
    if (ready)
        Guard([this] {
            if (ReadDeviceInfo())
                LoadProgramStore();
            else
                ForgetPrograms();
        });
}

void TMainForm::ForgetPrograms() {
    // A detector without a system program must not show, or offer to remove, the programs and
    // identity of the one attached before it.
    Programs.Clear();
    DeviceSNLabel->clear();
    ManufDateLabel->clear();
    ShowProgramStore(true);
    ProgOccupSpaceGauge->setValue(0);
}

bool TMainForm::ReadDeviceInfo() {
    DevInfo = QueryDeviceInfo(Usb);
    LoaderVersionLabel->setText(Text(FormatVersion(DevInfo.VersionA)));
    for (int i = 0; i < 2; ++i) {
        FlashPageSize[size_t(i)] = DevInfo.PageSize[size_t(i)];
        FlashSize[size_t(i)] = DevInfo.FlashSize[size_t(i)];
    }
    if (!DevInfo.HasSystemProgram())
        return false;
    DeviceSN = DevInfo.SerialNo;
    DeviceSNLabel->setText(Text(FormatSerial(DevInfo.SerialNo)));
    ManufDateLabel->setText(Text(DevInfo.MadeAt.DateText()));
    DeviceSNEdit->setText(Text(FormatSerial(DevInfo.SerialNo)));
    DayEdit->setText(QString::number(DevInfo.MadeAt.Day()));
    MonthEdit->setText(QString::number(DevInfo.MadeAt.Month()));
    YearEdit->setText(QString::number(DevInfo.MadeAt.Year()));
    DevInfo.VersionB = DevInfo.ShownHardwareVersion();
    HWVersionEdit->setText(QString::number(DevInfo.VersionB));
    return true;
}

void TMainForm::LoadProgramStore() {
    for (int i = 0; i < 2; ++i)
        ArcFlash[size_t(i)].Init(uint16_t(i), uint16_t(FlashPageSize[size_t(i)] & 0xFFFF),
                                 int32_t(FlashSize[size_t(i)]));
    struct TShowAnyway {
        TMainForm* Form;
        // A failed scan leaves an empty list rather than program numbers of the old one.
        ~TShowAnyway() { Form->ShowProgramStore(true); }
    } show{this};
    Programs.Load(ArcFlash[1]);
}

void TMainForm::ShowProgramStore(bool rebuild) {
    FillProgramList(rebuild);
    TSpaceFigures space = Programs.Space();
    ProgTotalLable->setText(QString::number(Programs.Count()));
    ProgCapacityLabel->setText(Text(FormatKB(space.Capacity)));
    ProgOccupSpaceLabel->setText(Text(FormatKB(space.Occupied)));
    ProgFreeSpaceLabel->setText(Text(FormatKB(space.Free)));
    if (space.Percent() >= 0)
        ProgOccupSpaceGauge->setValue(space.Percent());
    RemoveProgToolBut->setEnabled(Programs.Count() != 0);
    FPGAVersionLabel->setText(Text(FormatVersion(DevInfo.FPGAVersion)));
}

QString TMainForm::ProgramName(int i) const {
    return DeviceText(Programs.ProgramName(i, ShownLanguage()));
}

void TMainForm::FillProgramList(bool rebuild) {
    int count = Programs.Count();
    if (rebuild) {
        ProgramListView->clearContents();
        ProgramListView->setRowCount(count);
    }
    for (int i = 0; i < count && i < ProgramListView->rowCount(); ++i) {
        QString texts[6] = {QString::number(i + 1),
                            ProgramName(i),
                            Text(Programs.Column(i, ColSize)),
                            Text(Programs.Column(i, ColVersion)),
                            Text(Programs.Column(i, ColLoadTime)),
                            Text(Programs.Column(i, ColCreateTime))};
        for (int c = 0; c < 6; ++c) {
            QTableWidgetItem* item = ProgramListView->item(i, c);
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
    for (int c = 1; c < 6; ++c)
        ProgramListView->setColumnWidth(c,
                                        std::max({ProgramListView->columnWidth(c), view->sizeHintForColumn(c),
                                                  header->sectionSizeHint(c)}));
}

bool TMainForm::EditNumber(QLineEdit* edit, int64_t min, int64_t max, int64_t& value) {
    bool ok = false;
    QString text = edit->text().trimmed();
    value = text.toLongLong(&ok, 10);
    if (!ok) {
        Prompter.ShowErrorText(TrFormat("IDS_NotANumber", {edit->text()}));
    } else if (value < min || value > max) {
        Prompter.ShowErrorText(
            TrFormat("IDS_NumberOutOfRange", {text, QString::number(min), QString::number(max)}));
        ok = false;
    }
    if (!ok) {
        edit->setFocus();
        edit->selectAll();
    }
    return ok;
}

void TMainForm::WriteDevInfo(const std::function<void(TDeviceInfo&)>& change) {
    TDeviceInfo changed = DevInfo;
    change(changed);
    if (Guard([&] { WriteDeviceInfo(Usb, changed); })) {
        DevInfo = changed;
        statusBar()->showMessage(Tr("IDS_IdentityWritten"), 10000);
    }
}

void TMainForm::UpdateSNButClick() {
    int64_t serial;
    if (EditNumber(DeviceSNEdit, 0, TIdentityLimits::MaxSerial, serial))
        WriteDevInfo([&](TDeviceInfo& i) { SetSerialNumber(i, uint32_t(serial)); });
}

void TMainForm::UpdateManufDateButClick() {
    // Out-of-range parts would be cut to their bit fields and come back as another date.
    int64_t day, month, year;
    using L = TIdentityLimits;
    if (EditNumber(DayEdit, L::MinDay, L::MaxDay, day) &&
        EditNumber(MonthEdit, L::MinMonth, L::MaxMonth, month) &&
        EditNumber(YearEdit, L::MinYear, L::MaxYear, year))
        WriteDevInfo([&](TDeviceInfo& i) { SetManufactureDate(i, int(day), int(month), int(year)); });
}

void TMainForm::UpdateHWButClick() {
    int64_t version;
    if (EditNumber(HWVersionEdit, 0, TIdentityLimits::MaxHardwareVersion, version))
        WriteDevInfo([&](TDeviceInfo& i) { SetHardwareVersion(i, uint32_t(version)); });
}
