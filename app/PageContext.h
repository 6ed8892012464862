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
class TFleetRecorder;
struct TLoggedWrite;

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

    // The shop's register and production log in the results database; null while there is none.
    TFleetRecorder* Fleet = nullptr;
    // Runs a factory write as a device operation and adds its row to the production log, failed
    // or refused ones included; a log that cannot be written is said in the status bar. False when
    // the write ended in an error (shown); whether it wrote, the write itself tells its caller.
    bool RunLoggedWrite(TLoggedWrite write);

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
    // A row was added to the production log.
    void ProductionLogged();
};
