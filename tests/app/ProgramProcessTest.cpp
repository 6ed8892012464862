// kesta-awp as the user starts it: on a simulated detector, ended by a termination signal as a
// logout ends it, with settings and the detector's state saved on the way out.
#include "SimStore.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

bool WaitFor(const std::function<bool()>& done) {
    QDeadlineTimer bound(20000);
    while (!done() && !bound.hasExpired())
        QThread::msleep(10);
    return done();
}

} // namespace

TEST(ProgramProcess, TerminationSignalSavesSettingsAndTheSimulatedDetector) {
    QTemporaryDir root;
    QString bin = root.filePath("bin");
    QString sim = root.filePath("sim");
    QString run = root.filePath("run");
    QDir().mkpath(bin);
    QDir().mkpath(run);
    QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A copy, so the settings file lands beside it and not in the build folder.
    ASSERT_TRUE(QFile::copy(KESTA_AWP_PATH, bin + "/kesta-awp"));
    std::string error;
    ASSERT_TRUE(InitSimFolder(sim.toStdString(), "system", error)) << error;
    {
        QSettings ini(bin + "/kesta-awp.ini", QSettings::IniFormat);
        ini.setValue("Misc/Language", 2);
    }

    QProcess awp;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", run);
    awp.setProcessEnvironment(env);
    awp.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    awp.start(bin + "/kesta-awp", {"--simulator", sim});
    ASSERT_TRUE(awp.waitForStarted());
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(run + "/tarbonel_234627.lock"); }));

    ::kill(pid_t(awp.processId()), SIGTERM);
    ASSERT_TRUE(awp.waitForFinished(20000));
    EXPECT_EQ(awp.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(awp.exitCode(), 0);

    QSettings ini(bin + "/kesta-awp.ini", QSettings::IniFormat);
    EXPECT_EQ(ini.value("Misc/Language").toInt(), 2);
    EXPECT_EQ(ini.value("Strings/DeviceSNEdit").toString(), "00042") << "read from the detector at start";
    QFile log(sim + "/commands.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_FALSE(log.readAll().isEmpty()) << "the attach's commands were saved with the detector";
    EXPECT_FALSE(QFile::exists(run + "/tarbonel_234627.lock")) << "the lock goes with the program";
}
