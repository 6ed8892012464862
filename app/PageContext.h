#pragma once
// What the window's pages share with the shell: the detector, the prompter, the paths and the
// remembered choices of the settings file, and the one way to run a device operation.
#include "AppPaths.h"
#include "LanguageId.h"
#include "WindowPrompter.h"

#include <QObject>
#include <QString>

#include <functional>

class QFileDialog;
class TDefragForm;
class TLoadArcsForm;
class TDetector;

class TPageContext : public QObject {
    Q_OBJECT
public:
    TPageContext(TDetector& detector, QWidget* window, const TAppPaths& paths);

    TDetector& Detector;
    TWindowPrompter Prompter;
    TAppPaths Paths;
    TDefragForm* DefragForm = nullptr;
    TLoadArcsForm* LoadArcsForm = nullptr;

    // Remembered between runs in the settings file.
    QString ProgramDir;
    QString LastPackagePath;
    QString LastSysPackagePath;
    QString PackageFolder; // the shelf of packages "Update all" offers from; empty: none
    QString LastScreenShotName;
    bool FactoryMode = false;
    // Written records are read back and compared (settings key VerifyWrites).
    bool VerifyWrites = true;
    TLanguageId Language = TLanguageId::Russian;

    // Runs a file dialog modally; tests put a scripted choice here.
    std::function<bool(QFileDialog&)> RunFileDialog;

    // Runs a step, showing what went wrong instead of letting it escape the event loop.
    bool Guard(const std::function<void()>& step);
    // Runs a device operation: the detector is busy meanwhile, so device notices wait for its
    // end; errors are shown. False when it failed.
    bool RunOperation(const std::function<void()>& operation);
    bool ExecFileDialog(QFileDialog& dialog);

signals:
    // An operation ended after a device notice came in: the shell runs its connection check.
    void DeferredNotice();
    // The detector's programs changed: every page shows them anew.
    void ProgramsChanged();
    // A passing remark for the status bar.
    void StatusMessage(const QString& text);
};
