// The settings file: what comes back after a restart, where it lives, and the language keys.
#include "AboutForm.h"
#include "AppPaths.h"
#include "ResultPages.h"
#include "ResultPanel.h"
#include "SimulatorMenu.h"
#include "SingleInstance.h"
#include "Station.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <string>

// The edited fields are written to the settings file at Stop and read back at the next Start.
TEST(Settings, EditedFieldsSurviveARestart) {
    TStation s;
    s.Create();
    // Unplugged, so no identity read overwrites the fields on the second start.
    s.Device().Settings.Plugged = false;
    s.Show();
    s.Form().DeveloperSheet->DeviceSNEdit->setText("31337");
    s.Form().DeveloperSheet->YearEdit->setText("2011");
    s.Stop();
    EXPECT_EQ(s.Ini("Strings/DeviceSNEdit").toString(), "31337");
    EXPECT_EQ(s.Ini("Strings/ImageDirEdit").toString(), "");

    s.Start();
    EXPECT_EQ(s.Form().DeveloperSheet->DeviceSNEdit->text(), "31337");
    EXPECT_EQ(s.Form().DeveloperSheet->YearEdit->text(), "2011");
    // DayEdit is never edited here, yet after the restart it must read 9.
    EXPECT_EQ(s.Form().DeveloperSheet->DayEdit->text(), "9");
}

// A plain start and stop must write every listed key, even if none was ever changed.
TEST(Settings, EveryKeyIsWrittenAtClose) {
    TStation s;
    s.Start();
    s.Stop();
    for (const char* key :
         {"Misc/LastPackagePath", "Misc/LastSysPackagePath", "Misc/LastScreenShotName", "Misc/Language",
          "Strings/DeviceSNEdit", "Strings/PackageFileEdit", "Strings/DayEdit", "Strings/MonthEdit",
          "Strings/YearEdit", "Strings/HWVersionEdit", "Strings/ProgIDEdit", "Strings/SinkFileEdit",
          "Strings/FPGAFileEdit", "Strings/FPGAVersionEdit", "Strings/FlashPageSize1Edit",
          "Strings/FlashPageSize2Edit", "Strings/ImageDirEdit"})
        EXPECT_TRUE(s.Ini(key).isValid()) << key;
    // Read-only keys are the installer's business.
    EXPECT_FALSE(s.Ini("Misc/factory").isValid());
    EXPECT_FALSE(s.Ini("Misc/Panel").isValid());
}

// A path inside the program folder is held and stored relative to it, while one outside stays
// absolute; the screenshot name is kept as written, absolute.
TEST(Settings, PackagePathsInsideTheProgramFolderComeBackRelative) {
    TStation s;
    s.SetIni("Misc/LastPackagePath", QDir(s.ProgramDir).filePath("packages/impedance.pkg"));
    s.SetIni("Misc/LastSysPackagePath", "/opt/elsewhere/system.spg");
    s.SetIni("Misc/LastScreenShotName", QDir(s.ProgramDir).filePath("shot.bmp"));
    s.Start();
    EXPECT_EQ(s.Form().Ctx.LastPackagePath, "packages/impedance.pkg");
    EXPECT_EQ(s.Form().Ctx.LastSysPackagePath, "/opt/elsewhere/system.spg");
    EXPECT_EQ(s.Form().Ctx.LastScreenShotName, QDir(s.ProgramDir).filePath("shot.bmp"));
    s.Stop();
    EXPECT_EQ(s.Ini("Misc/LastPackagePath").toString(), "packages/impedance.pkg");
}

// The [Database] section picks the results database: a server that cannot be reached, or a driver
// of no known name, is said on the results pages, and no local file is made in its place.
TEST(Settings, DatabaseSectionNamesTheResultsDatabase) {
    struct TCase {
        const char* Driver;
        const char* Said;
    } cases[] = {
        {"postgres", "cannot reach the results database server 127.0.0.1:1/shop"},
        {"oracle", "unknown database driver"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Driver);
        TStation s;
        s.SetIni("Database/Driver", c.Driver);
        s.SetIni("Database/Host", "127.0.0.1");
        s.SetIni("Database/Port", "1"); // nothing listens there
        s.SetIni("Database/Name", "shop");
        s.Start();
        // The problem label is checked once the impedance sheet is the current page and pending
        // events have run.
        s.Form().ProgramPages->setCurrentWidget(s.Form().ImpedanceSheet);
        TStation::Settle();
        QLabel* problem = s.Form().ImpedanceSheet->ProblemLabel;
        EXPECT_TRUE(problem->isVisible());
        EXPECT_TRUE(problem->text().contains(c.Said)) << problem->text().toStdString();
        EXPECT_FALSE(s.Form().Panel3->isEnabled());
        EXPECT_FALSE(QFile::exists(QDir(s.Ws->Options.Paths.BasesDir).filePath("Results.db")));
        // The Bases folder must not exist, so neither the database file nor an empty folder was
        // made for it.
        EXPECT_FALSE(QFileInfo::exists(s.Ws->Options.Paths.BasesDir)) << "not even an empty folder";
        s.Stop();
        EXPECT_EQ(s.Ini("Database/Driver").toString(), c.Driver)
            << "the section is the user's, kept as it is";
    }
}

// Switching to English without a detector changes captions, the app display name and the menu
// titles, sends no command, and is stored as language 2 for the next start.
TEST(Settings, EnglishWithoutDetectorChangesCaptionsAndTitleAndSendsNothing) {
    TStation s;
    s.Create();
    s.Device().Settings.Plugged = false;
    s.Show();
    TMainForm& f = s.Form();
    EXPECT_EQ(f.windowTitle(), "АРМ КЕСТА-С");
    EXPECT_TRUE(f.RussianCheck->isChecked());
    // The log is cleared and the transfer count noted, so any traffic caused by the switch would
    // show.
    s.Device().CommandLog.clear();
    uint64_t transfers = s.Device().TransferCount();

    f.EnglishCheck->trigger();
    TStation::Settle();
    EXPECT_EQ(f.windowTitle(), "AWP KESTA-C");
    EXPECT_EQ(QApplication::applicationDisplayName(), "AWP KESTA-C");
    EXPECT_TRUE(f.EnglishCheck->isChecked());
    EXPECT_FALSE(f.RussianCheck->isChecked());
    EXPECT_EQ(f.ProgramPages->tabText(f.ProgramPages->indexOf(f.ProgramsSheet)), "Device");
    EXPECT_EQ(f.TakeScreenShotBut->toolTip(), "Take KESTA-C screenshot");
    EXPECT_EQ(f.findChild<QLabel*>("ProgTotalCapt")->text(), "Programs installed:");
    EXPECT_EQ(s.Ws->SimulatorMenu->Menu->title(), "Simulator");
    EXPECT_EQ(s.Ws->AboutForm->windowTitle(), "About...");
    EXPECT_TRUE(s.Device().CommandLog.empty());
    EXPECT_EQ(s.Device().TransferCount(), transfers);

    s.Stop();
    EXPECT_EQ(s.Ini("Misc/Language").toInt(), 2);
    s.Start();
    EXPECT_EQ(s.Form().windowTitle(), "AWP KESTA-C");
}

// An unknown number falls back to Russian captions, but the stored 7 is written back unchanged.
TEST(Settings, UnknownLanguageNumberShowsRussianAndIsKept) {
    TStation s;
    s.SetIni("Misc/Language", 7);
    s.Start();
    EXPECT_EQ(s.Form().windowTitle(), "АРМ КЕСТА-С");
    s.Stop();
    EXPECT_EQ(s.Ini("Misc/Language").toInt(), 7);
}

// With a writable executable folder, the settings file takes the executable's name beside it,
// Bases lies under that folder and ProgramDir ends in a slash.
TEST(AppPaths, PortableBesideTheExecutableWhenItsFolderIsWritable) {
    QTemporaryDir root;
    TAppPaths p = LocateAppFiles(root.filePath("bin/kesta-awp"), root.filePath("cfg"), root.filePath("data"));
    EXPECT_TRUE(p.Portable);
    EXPECT_EQ(p.ProgramDir, root.filePath("bin") + "/");
    EXPECT_EQ(p.IniPath, root.filePath("bin/kesta-awp.ini"));
    EXPECT_EQ(p.BasesDir, root.filePath("bin/Bases/"));
    // Made by whoever opens the tables there: kestactl may be told to use another folder.
    EXPECT_FALSE(QDir(p.BasesDir).exists());
}

// When the executable's folder cannot be written, the settings go to the cfg folder and Bases to
// the data folder, while ProgramDir is still the executable's folder.
TEST(AppPaths, FallsBackToTheUserFoldersWhenTheExecutablesFolderCannotBeWritten) {
    // Not even root can create files in /proc.
    QTemporaryDir root;
    TAppPaths p = LocateAppFiles("/proc/kesta-awp", root.filePath("cfg"), root.filePath("data"));
    EXPECT_FALSE(p.Portable);
    EXPECT_EQ(p.ProgramDir, "/proc/");
    EXPECT_EQ(p.IniPath, root.filePath("cfg/kesta-awp.ini"));
    EXPECT_EQ(p.BasesDir, root.filePath("data/Bases/"));
    EXPECT_FALSE(QDir(p.BasesDir).exists());
}

// A package's PREFIX/bin is writable for root; the installed layout alone must send the files
// to the user's folders. Only bin beside share/kesta-awp is that layout. The window and kestactl
// share one settings file in either layout.
TEST(AppPaths, InstalledLayoutUsesTheUserFoldersEvenWhenWritable) {
    struct TCase {
        const char* Exe;
        const char* SharedDir; // created beside the executable's folder; "" for none
        bool Installed;
    } cases[] = {
        {"usr/bin/kestactl", "usr/share/kesta-awp", true},
        {"usr/bin/kesta-awp", "usr/share/kesta-awp", true},
        {"usr/bin/kestactl", "", false},
        {"usr/bin/kesta-awp", "", false},
        {"usr/bin/kestactl", "usr/share/other", false},
        {"opt/kesta/kestactl", "opt/share/kesta-awp", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Exe + std::string(" with ") + c.SharedDir);
        QTemporaryDir root;
        // Only the executable's folder is made; no executable file is written.
        QDir(root.path()).mkpath(QFileInfo(root.filePath(c.Exe)).path());
        if (*c.SharedDir)
            QDir(root.path()).mkpath(c.SharedDir);
        TAppPaths p = LocateAppFiles(root.filePath(c.Exe), root.filePath("cfg"), root.filePath("data"));
        EXPECT_EQ(p.Portable, !c.Installed);
        EXPECT_EQ(InstalledDataDir(root.filePath(c.Exe)),
                  c.Installed ? root.filePath(c.SharedDir) : QString());
        EXPECT_EQ(p.BasesDir.startsWith(root.filePath("data/")), c.Installed) << p.BasesDir.toStdString();
        const QString exeDir = QFileInfo(root.filePath(c.Exe)).path();
        EXPECT_EQ(p.IniPath, c.Installed ? root.filePath("cfg/kesta-awp.ini") : exeDir + "/kesta-awp.ini");
        // Neither layout creates a Bases folder.
        EXPECT_FALSE(QFileInfo::exists(exeDir + "/Bases"));
        EXPECT_FALSE(QFileInfo::exists(root.filePath("data/Bases")));
    }
}

// A path is made relative only if it lies inside the folder: /opt/kesta2 shares the text prefix
// but is outside; relative and empty paths pass unchanged, and /opt/kesta/x/../b.pkg is reduced to
// b.pkg.
TEST(AppPaths, RelativeOnlyInsideTheProgramFolder) {
    struct TCase {
        const char* Path;
        const char* Want;
    } cases[] = {
        {"/opt/kesta/pkg/a.pkg", "pkg/a.pkg"},
        {"/opt/kesta/a.pkg", "a.pkg"},
        {"/opt/kesta2/a.pkg", "/opt/kesta2/a.pkg"},
        {"/opt/a.pkg", "/opt/a.pkg"},
        {"pkg/a.pkg", "pkg/a.pkg"},
        {"", ""},
        {"/opt/kesta/x/../b.pkg", "b.pkg"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ToProgramRelative(c.Path, "/opt/kesta/"), c.Want) << c.Path;
    // The reverse step joins a relative path onto the program folder.
    EXPECT_EQ(ResolveProgramPath("pkg/a.pkg", "/opt/kesta/"), "/opt/kesta/pkg/a.pkg");
}

// While the first holder lives, a second claim on the same lock fails; once both leave scope, a
// new claim succeeds.
TEST(SingleInstance, SecondCopyIsRefusedAndACrashedCopysLockIsTakenOver) {
    QTemporaryDir root;
    QString path = root.filePath("kesta.lock");
    {
        TSingleInstance first(path);
        ASSERT_TRUE(first.Claim());
        TSingleInstance second(path);
        EXPECT_FALSE(second.Claim());
    }
    TSingleInstance afterExit(path);
    EXPECT_TRUE(afterExit.Claim());
}

TEST(SingleInstance, LockLeftByAVanishedProcessIsStale) {
    QTemporaryDir root;
    QString path = root.filePath("kesta.lock");
    // What a killed copy leaves: a lock file naming a process that no longer runs.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The lock names a process number that is not running and this machine's host name, so the
    // process check is made here and finds the lock stale.
    f.write("999999999\nkesta-awp\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    f.close();
    TSingleInstance next(path);
    EXPECT_TRUE(next.Claim());
}
