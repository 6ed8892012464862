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
#include <QMessageBox>

int main(int argc, char** argv) {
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
    parser.process(app);

    TSingleInstance instance(TSingleInstance::DefaultLockPath());
    if (!instance.Claim()) {
        ShowAlreadyRunning(QApplication::applicationFilePath());
        return 0;
    }

    TWorkstationOptions options;
    options.Paths = LocateAppFiles(QApplication::applicationFilePath());
    if (parser.isSet(simulator))
        options.SimulatorDir = QDir(parser.value(simulator)).absolutePath();
    TWorkstation station(options);
    QString error;
    if (!station.Open(error))
        QMessageBox::critical(nullptr, QApplication::applicationDisplayName(), error);
    CloseOnTerminationSignals(station.MainForm);
    station.MainForm->show();
    int code = app.exec();
    if (!station.SaveSimulator(error)) {
        QMessageBox::critical(nullptr, QApplication::applicationDisplayName(),
                              TrFormat("IDS_SimSaveError", {error}));
        code = code ? code : 1;
    }
    return code;
}
