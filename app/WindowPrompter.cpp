/*
 * Implements the prompter's questions and progress for the window. Messages appear in boxes
 * parented to the main window and captioned with the translated main caption. Progress reports go
 * to whatever setters the running progress window installed. Long jobs run inside the package or
 * archive-loading window when one is set, and directly otherwise. An error from a package job is
 * caught inside the window and rethrown after it returns. An error from an archive load is shown
 * to the user and stops there.
 */
#include "WindowPrompter.h"

#include "Error.h"
#include "Format.h"
#include "LoadArcsForm.h"
#include "ProgressForm1.h"
#include "Texts.h"
#include "UpdateProgForm.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QMessageBox>

#include <exception>

void TWindowPrompter::ShowErrorText(const QString& text) {
    QMessageBox::critical(Parent, Tr("IDS_MainCaption"), text);
}

void TWindowPrompter::ShowWarningText(const QString& text) {
    QMessageBox::warning(Parent, Tr("IDS_MainCaption"), text);
}

void TWindowPrompter::ShowError(const TMessage& message) {
    // Recorded before the box opens, so it holds the message even while the box is modal.
    LastError = message;
    ShowErrorText(MessageText(message));
}

void TWindowPrompter::ShowInfo(const TMessage& message) {
    QMessageBox::information(Parent, Tr("IDS_MainCaption"), MessageText(message));
}

bool TWindowPrompter::AskOkCancel(const TMessage& message) {
    return QMessageBox::question(Parent, Tr("IDS_MainCaption"), MessageText(message),
                                 QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

bool TWindowPrompter::AskUpdate(const TMessage& message, bool& keepData) {
    // The dedicated update window comes first. Its check box is read after any answer, accepted or
    // not.
    if (UpdateForm) {
        bool accepted = UpdateForm->Ask(MessageText(message), Tr("IDS_SaveTunArcs"));
        keepData = UpdateForm->SaveArcsSettings->isChecked();
        return accepted;
    }
    // Otherwise a standard question box is used, its check box preset from the caller's keepData.
    // The box owns the check box, so the box can still be read after exec.
    QMessageBox box(QMessageBox::Question, Tr("IDS_MainCaption"), MessageText(message),
                    QMessageBox::Ok | QMessageBox::Cancel, Parent);
    auto* keep = new QCheckBox(Tr("IDS_KeepSettings"), &box);
    keep->setObjectName("SaveArcsSettings");
    keep->setChecked(keepData);
    box.setCheckBox(keep);
    bool ok = box.exec() == QMessageBox::Ok;
    keepData = keep->isChecked();
    return ok;
}

void TWindowPrompter::SetItemProgress(int percent) {
    // With no progress window running, the reports are dropped.
    if (Item)
        Item(percent);
}

void TWindowPrompter::SetTotalProgress(int percent) {
    if (Total)
        Total(percent);
}

void TWindowPrompter::Pump() {
    // Lets the window repaint and handle input during a long core operation.
    QCoreApplication::processEvents();
}

void TWindowPrompter::SetProgressSink(std::function<void(int)> item, std::function<void(int)> total) {
    Item = std::move(item);
    Total = std::move(total);
}

void TWindowPrompter::RunWithProgress(const TProgressJob& job, const std::function<void()>& work) {
    // With no window, work runs on this stack and its exceptions reach the caller directly.
    if (!ProgressForm) {
        work();
        return;
    }
    // The job runs inside the window's event loop: no exception may cross it.
    std::exception_ptr failure;
    // Size caption: the label text followed by job.Bytes formatted in kilobytes.
    QString size = Tr("IDS_PackageSinkSize") +
                   QString::fromStdString(FormatKB(job.Bytes, Tr("IDS_KBUnits").toStdString()));
    ProgressForm->RunProgress(
        MessageText(job.Caption), QString::fromStdString(job.Path),
        [&](TProgressForm1&) {
            try {
                work();
            } catch (...) {
                // Kept until RunProgress returns; the lambda captures failure by reference.
                failure = std::current_exception();
            }
        },
        size);
    // Rethrown once the window has closed.
    if (failure)
        std::rethrow_exception(failure);
}

void TWindowPrompter::RunArchiveLoad(const TMessage& message, const std::function<void()>& work) {
    if (!LoadArcsForm) {
        work();
        return;
    }
    // The job runs inside the window's event loop: no exception may cross it.
    LoadArcsForm->Prepare(MessageText(message), [&] {
        try {
            work();
            return true;
        } catch (const TKestaError& e) {
            // ShowError also records the message in LastError.
            ShowError(e.Message);
        } catch (const std::exception& e) {
            ShowErrorText(QString::fromLocal8Bit(e.what()));
        }
        return false;
    });
    LoadArcsForm->exec();
}
