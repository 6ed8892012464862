// kesta-awp: the service workstation window.
#include "AppPaths.h"
#include "Icons.h"
#include "KestaApplication.h"
#include "MainForm.h"
#include "SingleInstance.h"
#include "TerminationSignals.h"
#include "Texts.h"
#include "Workstation.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>

int main(int argc, char** argv) {
    // Installed before the application object exists.
    CatchTerminationSignals();
    TKestaApplication app(argc, argv);
    QApplication::setApplicationName("kesta-awp");
    QApplication::setApplicationDisplayName("АРМ КЕСТА-С");
    QApplication::setApplicationVersion(KESTA_VERSION);
    QApplication::setWindowIcon(QIcon(DrawDetectorPicture(64, 64)));

    QCommandLineParser parser;
    parser.setApplicationDescription("Service workstation for KESTA-C flaw detectors");
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption simulator("simulator", "Work with the simulated detector kept in DIR.", "DIR");
    parser.addOption(simulator);
    QCommandLineOption replay("replay",
                              "Work with a detector that answers from the session recorded in FILE.", "FILE");
    parser.addOption(replay);
    QCommandLineOption record("record", "Record every USB transfer of this session to FILE.", "FILE");
    parser.addOption(record);
    QCommandLineOption maskSerial("record-mask-serial",
                                  "Write zeros for the serial number in the recording.");
    parser.addOption(maskSerial);
    // Exits here for help, version or a malformed command line.
    parser.process(app);

    // Conflicting options end with code 2 before any window opens.
    if (parser.isSet(replay) && parser.isSet(simulator)) {
        std::fputs("kesta-awp: --replay and --simulator exclude each other\n", stderr);
        return 2;
    }
    // Canonical paths catch the same file named through a link or a relative path.
    if (parser.isSet(replay) && parser.isSet(record) &&
        QFileInfo(parser.value(replay)).canonicalFilePath() ==
            QFileInfo(parser.value(record)).canonicalFilePath()) {
        std::fputs("kesta-awp: --record and --replay name the same file\n", stderr);
        return 2;
    }
    if (parser.isSet(maskSerial) && !parser.isSet(record)) {
        std::fputs("kesta-awp: --record-mask-serial needs --record\n", stderr);
        return 2;
    }

    // A second copy tells the user and leaves with code 0, creating no window or link.
    TSingleInstance instance(TSingleInstance::DefaultLockPath());
    if (!instance.Claim()) {
        ShowAlreadyRunning(QApplication::applicationFilePath());
        return 0;
    }

    TWorkstationOptions options;
    options.Paths = LocateAppFiles(QApplication::applicationFilePath());
    // Relative option paths are resolved against the current directory now.
    if (parser.isSet(simulator))
        options.SimulatorDir = QDir(parser.value(simulator)).absolutePath();
    if (parser.isSet(replay))
        options.ReplayFile = QDir(parser.value(replay)).absolutePath();
    if (parser.isSet(record))
        options.RecordFile = QDir(parser.value(record)).absolutePath();
    options.RecordMaskSerial = parser.isSet(maskSerial);
    TWorkstation station(options);
    QString error;
    // A failed Open is reported, but the window still opens without a detector link.
    if (!station.Open(error))
        QMessageBox::critical(nullptr, QApplication::applicationDisplayName(), error);
    // A termination signal closes the main form, so the event loop returns and the saving below
    // still runs.
    CloseOnTerminationSignals(station.MainForm);
    station.MainForm->show();
    int code = app.exec();
    if (!station.SaveSimulator(error)) {
        QMessageBox::critical(nullptr, QApplication::applicationDisplayName(),
                              TrFormat("IDS_SimSaveError", {error}));
        // A failed save turns exit code 0 into 1 and keeps any nonzero code from the event loop.
        code = code ? code : 1;
    }
    return code;
}
