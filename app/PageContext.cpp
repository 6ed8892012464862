/*
 * Runs the pages' steps so that exceptions end in a shown error message rather than leaving the
 * handler. Guard catches, RunOperation puts the detector's busy state around Guard, and
 * RunLoggedWrite wraps RunOperation with the production-log hooks.
 */
#include "PageContext.h"

#include "Detector.h"
#include "Error.h"
#include "ProductionLog.h"
#include "Texts.h"

#include <QFileDialog>

TPageContext::TPageContext(TDetector& detector, QWidget* window, const TAppPaths& paths)
    : Detector(detector), Prompter(window), Paths(paths), ProgramDir(paths.ProgramDir) {}

bool TPageContext::Guard(const std::function<void()>& step) {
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

bool TPageContext::RunOperation(const std::function<void()>& operation) {
    bool done;
    {
        TDetector::TOperation busy(Detector);
        // The busy guard ends at the closing brace, before the deferred notice is taken, so the
        // notice is emitted only after the detector is no longer busy.
        done = Guard(operation);
    }
    if (Detector.TakeDeferredNotice())
        emit DeferredNotice();
    return done;
}

bool TPageContext::RunLoggedWrite(TLoggedWrite write) {
    // The refusal hook reads the prompter's last error, which is cleared first so an earlier
    // message is not logged as this write's refusal.
    write.Text = [](const TMessage& m) { return MessageText(m).toStdString(); };
    write.Refusal = [this] { return Prompter.LastError; };
    Prompter.LastError = TMessage();
    TMessage warning;
    bool done = RunOperation([&] { ::RunLoggedWrite(Fleet, std::move(write), warning); });
    // A warning from logging goes to the status bar; without one, the page is told a row was
    // added.
    if (!warning.Id.empty())
        emit StatusMessage(MessageText(warning));
    else
        emit ProductionLogged();
    return done;
}

bool TPageContext::ExecFileDialog(QFileDialog& dialog) {
    return RunFileDialog ? RunFileDialog(dialog) : dialog.exec() == QDialog::Accepted;
}
