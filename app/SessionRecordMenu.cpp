/*
 * Adds session recording to the main window. It puts Record and Stop items in the help menu and a
 * red status label with a stop button in the status bar. Start and Stop go through the detector,
 * and after each of them UpdateState reads the recording state back from the detector to enable,
 * hide or label the controls. ShowReplay marks a replayed session in the same label. Language
 * changes reach the texts through an event filter on the form.
 */
#include "SessionRecordMenu.h"

#include "Detector.h"
#include "MainForm.h"
#include "SessionReplay.h"
#include "Texts.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

TSessionRecordMenu::TSessionRecordMenu(TMainForm& form, TDetector& detector)
    : QObject(&form), Form(form), Detector(detector) {
    // RecordClicked asks for a path through ChooseFile, which by default shows the save dialog in
    // AskForFile.
    ChooseFile = [this] { return AskForFile(); };
    // Above "About", with the other things the user asks of us.
    QAction* about = form.AboutMenuItem;
    RecordAction = new QAction(&form);
    RecordAction->setObjectName("RecordSessionMenuItem");
    StopAction = new QAction(&form);
    StopAction->setObjectName("StopRecordingMenuItem");
    // Both items go before About, so the order is Record, Stop, a separator, then About.
    form.HelpMenu->insertAction(about, RecordAction);
    form.HelpMenu->insertAction(about, StopAction);
    form.HelpMenu->insertSeparator(about);
    connect(RecordAction, &QAction::triggered, this, &TSessionRecordMenu::RecordClicked);
    connect(StopAction, &QAction::triggered, this, &TSessionRecordMenu::Stop);

    StatusLabel = new QLabel(&form);
    StatusLabel->setObjectName("RecordingStatus");
    StatusLabel->setStyleSheet("QLabel { background: #C62828; color: white; padding: 1px 6px; }");
    StopButton = new QToolButton(&form);
    StopButton->setObjectName("StopRecordingButton");
    StopButton->setAutoRaise(true);
    connect(StopButton, &QToolButton::clicked, this, &TSessionRecordMenu::Stop);
    form.statusBar()->addPermanentWidget(StatusLabel);
    form.statusBar()->addPermanentWidget(StopButton);
    form.installEventFilter(this);
    ApplyTexts();
    UpdateState();
}

QString TSessionRecordMenu::AskForFile() {
    // The default name is "kesta-" followed by the current date and time to the second, with the
    // ".session" extension, in the user's home folder.
    QString name = "kesta-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss") + ".session";
    return QFileDialog::getSaveFileName(&Form, Tr("IDS_RecordSessionTitle"), QDir::home().filePath(name),
                                        Tr("IDS_RecordSessionFilter"));
}

void TSessionRecordMenu::RecordClicked() {
    QString path = ChooseFile();
    // An empty path from a cancelled dialog starts nothing.
    if (!path.isEmpty())
        Start(path);
}

bool TSessionRecordMenu::Start(const QString& path, bool maskSerial) {
    std::string error;
    // The application name and version are passed to the recorder along with the path.
    QString program = QCoreApplication::applicationName() + " " + QCoreApplication::applicationVersion();
    if (!Detector.StartRecording(path.toStdString(), program.toStdString(), maskSerial, error)) {
        QMessageBox::critical(&Form, QCoreApplication::applicationName(),
                              TrFormat("IDS_RecordStartFailed", {QString::fromStdString(error)}));
        // The state is refreshed even after a failure, so the menu matches whatever the detector
        // reports.
        UpdateState();
        return false;
    }
    UpdateState();
    return true;
}

void TSessionRecordMenu::Stop() {
    // Stopping when nothing is being recorded does nothing, which covers a second click on either
    // Stop control.
    if (!Detector.Recording().Recording())
        return;
    std::string failure = Detector.StopRecording();
    // The state is updated before the message box, so the controls already show that recording has
    // stopped while the box is open.
    UpdateState();
    if (!failure.empty())
        QMessageBox::critical(&Form, QCoreApplication::applicationName(),
                              TrFormat("IDS_RecordCut", {QString::fromStdString(failure)}));
}

void TSessionRecordMenu::ShowReplay(const QString& path) {
    ReplayPath = path;
    // The mismatch handler is set only when the detector has a replay.
    if (TSessionReplay* replay = Detector.Replay()) {
        // Shown after the transfer that stopped it has unwound, not inside it.
        replay->OnMismatch = [this](const TMessage& message) {
            // Posting with a zero delay runs the message box from the event loop.
            QTimer::singleShot(0, &Form, [this, message] {
                QMessageBox::critical(&Form, QCoreApplication::applicationName(), MessageText(message));
            });
        };
    }
    ApplyTexts();
    UpdateState();
}

void TSessionRecordMenu::ApplyTexts() {
    RecordAction->setText(Tr("IDS_RecordSession"));
    StopAction->setText(Tr("IDS_RecordStop"));
    StopButton->setText(Tr("IDS_RecordStop"));
    // UpdateState is called here as well, so the status label's text also follows a language
    // change.
    UpdateState();
}

void TSessionRecordMenu::UpdateState() {
    bool recording = Detector.Recording().Recording();
    RecordAction->setEnabled(!recording);
    StopAction->setEnabled(recording);
    StopButton->setVisible(recording);
    if (recording)
        StatusLabel->setText(TrFormat(
            "IDS_RecordStatus", {QFileInfo(QString::fromStdString(Detector.Recording().Path())).fileName()}));
    else if (!ReplayPath.isEmpty())
        StatusLabel->setText(TrFormat("IDS_ReplayStatus", {QFileInfo(ReplayPath).fileName()}));
    // With neither recording nor replay, the label is hidden and keeps its last text.
    StatusLabel->setVisible(recording || !ReplayPath.isEmpty());
    if (recording)
        StatusLabel->setToolTip(QString::fromStdString(Detector.Recording().Path()));
}

bool TSessionRecordMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &Form && event->type() == QEvent::LanguageChange)
        ApplyTexts();
    // The base class result is returned, so the language change still reaches the form.
    return QObject::eventFilter(watched, event);
}
