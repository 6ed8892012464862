#pragma once
// The "Simulator" menu, present only when the window runs on the simulated detector: plug and
// unplug it, make it not ready, switch its screenshot support, or swap it for a preset detector.
// Plugging reaches the window through the simulator's plug notice, like a real detector.
#include <QObject>
#include <QString>

class QAction;
class QLabel;
class QMenu;
class TMainForm;
class TSimSession;

class TSimulatorMenu : public QObject {
    Q_OBJECT
public:
    TSimulatorMenu(TMainForm& form, TSimSession& sim, const QString& dir);

    void Plug();
    void Unplug();
    void SetNotReady(bool notReady);
    void SetScreenShots(bool supported);
    // Unplugs, loads the preset, plugs the fresh detector back in.
    bool ResetToPreset(const QString& preset);

    QMenu* Menu;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyTexts();
    void UpdateChecks();

    TMainForm& Form;
    TSimSession& Sim;
    QString Dir;
    QAction* PlugAction;
    QAction* UnplugAction;
    QAction* NotReadyAction;
    QAction* ScreenShotsAction;
    QMenu* PresetMenu;
    QLabel* StatusLabel;
};
