/*
 * Adds a Simulator menu and a permanent coloured status-bar label to the main window, and turns
 * each menu choice into a call on Sim's device. The object is parented to the form and filters the
 * form's events to retranslate its texts on a language change. Item states are not followed live:
 * UpdateChecks reads the device settings whenever the menu is about to open. The preset items are
 * built once, at construction, from SimPresetNames.
 */
#include "SimulatorMenu.h"

#include "MainForm.h"
#include "SimStore.h"
#include "Texts.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>

TSimulatorMenu::TSimulatorMenu(TMainForm& form, TSimSession& sim, const QString& dir)
    : QObject(&form), Form(form), Sim(sim), Dir(dir) {
    // The titles stay empty until ApplyTexts fills them at the end of the constructor.
    Menu = form.menuBar()->addMenu(QString());
    Menu->setObjectName("SimulatorMenu");
    PlugAction = Menu->addAction(QString(), this, &TSimulatorMenu::Plug);
    PlugAction->setObjectName("SimPlugItem");
    UnplugAction = Menu->addAction(QString(), this, &TSimulatorMenu::Unplug);
    UnplugAction->setObjectName("SimUnplugItem");
    Menu->addSeparator();
    NotReadyAction = Menu->addAction(QString());
    NotReadyAction->setObjectName("SimNotReadyItem");
    NotReadyAction->setCheckable(true);
    // toggled also fires on setChecked, which is why UpdateChecks blocks these signals.
    connect(NotReadyAction, &QAction::toggled, this, &TSimulatorMenu::SetNotReady);
    ScreenShotsAction = Menu->addAction(QString());
    ScreenShotsAction->setObjectName("SimScreenShotsItem");
    ScreenShotsAction->setCheckable(true);
    connect(ScreenShotsAction, &QAction::toggled, this, &TSimulatorMenu::SetScreenShots);
    Menu->addSeparator();
    PresetMenu = Menu->addMenu(QString());
    PresetMenu->setObjectName("SimPresetMenu");
    // There is one item per preset, named "SimPreset_" plus the preset name; the lambda keeps its
    // own copy of that name.
    for (const std::string& name : SimPresetNames()) {
        QString preset = QString::fromStdString(name);
        QAction* a = PresetMenu->addAction(preset, this, [this, preset] { ResetToPreset(preset); });
        a->setObjectName("SimPreset_" + preset);
    }
    // The checks are refreshed each time the menu opens, because the device can change without
    // going through this menu.
    connect(Menu, &QMenu::aboutToShow, this, &TSimulatorMenu::UpdateChecks);

    // Marked so nobody mistakes the simulated detector for a real one.
    StatusLabel = new QLabel(&form);
    StatusLabel->setObjectName("SimulatorStatus");
    StatusLabel->setStyleSheet("QLabel { background: #FFE08A; color: #5A3B00; padding: 1px 6px; }");
    form.statusBar()->addPermanentWidget(StatusLabel);
    // The filter is installed on the form because the language change is sent to the window's
    // widgets, not to this QObject.
    form.installEventFilter(this);
    ApplyTexts();
    UpdateChecks();
}

void TSimulatorMenu::ApplyTexts() {
    Menu->setTitle(Tr("IDS_SimMenu"));
    PlugAction->setText(Tr("IDS_SimPlug"));
    UnplugAction->setText(Tr("IDS_SimUnplug"));
    NotReadyAction->setText(Tr("IDS_SimNotReady"));
    ScreenShotsAction->setText(Tr("IDS_SimScreenShots"));
    PresetMenu->setTitle(Tr("IDS_SimReset"));
    StatusLabel->setText(TrFormat("IDS_SimStatus", {Dir}));
}

bool TSimulatorMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &Form && event->type() == QEvent::LanguageChange)
        ApplyTexts();
    return QObject::eventFilter(watched, event);
}

// Exactly one of Plug and Unplug is enabled, according to the device's Plugged setting.
void TSimulatorMenu::UpdateChecks() {
    const TSimSettings& s = Sim.Device().Settings;
    PlugAction->setEnabled(!s.Plugged);
    UnplugAction->setEnabled(s.Plugged);
    // Without the blockers, setChecked would fire toggled and write the shown value back into the
    // device settings.
    QSignalBlocker a(NotReadyAction), b(ScreenShotsAction);
    // The item reads "not ready", so it is checked when Ready is false.
    NotReadyAction->setChecked(!s.Ready);
    ScreenShotsAction->setChecked(s.ScreenShots);
}

void TSimulatorMenu::Plug() {
    Sim.Device().Plug();
}
void TSimulatorMenu::Unplug() {
    Sim.Device().Unplug();
}
void TSimulatorMenu::SetNotReady(bool notReady) {
    Sim.Device().Settings.Ready = !notReady;
}
void TSimulatorMenu::SetScreenShots(bool supported) {
    Sim.Device().Settings.ScreenShots = supported;
}

// Even when ApplySimPreset fails, the device is plugged back in before the error is shown, and the
// result is returned to the caller.
bool TSimulatorMenu::ResetToPreset(const QString& preset) {
    TSimDevice& device = Sim.Device();
    device.Unplug();
    // Let the window see the detector go before the new one arrives.
    QCoreApplication::processEvents();
    std::string error;
    bool ok = ApplySimPreset(device, preset.toStdString(), error);
    // The preset comes plugged in; plug it through the notice so the window sees a new detector.
    device.Settings.Plugged = false;
    device.Plug();
    if (!ok)
        Form.Ctx.Prompter.ShowErrorText(QString::fromStdString(error));
    return ok;
}
