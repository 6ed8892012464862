/*
 * Decides where the settings file and the local tables live, and converts paths between absolute
 * and program-relative forms. LocateAppFiles first checks for the installed layout. Only outside
 * it does it probe by writing whether the executable's folder and the settings file there can be
 * used. If they can, everything stays beside the executable. If not, it uses the user folders and
 * copies an existing settings file over the first time.
 */
#include "AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

const char* const SettingsFileName = "kesta-awp.ini";

namespace {

// Permission bits say little (root, network shares, read-only mounts): try it.
bool CanWriteIn(const QString& dir) {
    // Creates the folder if it is missing; failing to create it counts as not writable.
    if (!QDir().mkpath(dir))
        return false;
    // The file gets a random suffix and is deleted when the probe goes out of scope.
    QTemporaryFile probe(QDir(dir).filePath(".kesta-write-probe-XXXXXX"));
    return probe.open();
}

bool CanWriteFile(const QString& path) {
    // A file that does not exist yet counts as writable; its folder was already probed.
    if (!QFileInfo::exists(path))
        return true;
    QFile f(path);
    // Opened for appending so the probe does not truncate it.
    return f.open(QIODevice::ReadWrite | QIODevice::Append);
}

} // namespace

TAppPaths LocateAppFiles(const QString& executablePath, const QString& userConfigDir,
                         const QString& userDataDir) {
    QFileInfo exe(executablePath);
    TAppPaths paths;
    paths.ProgramDir = QDir::cleanPath(exe.absolutePath()) + "/";
    // Not the executable's own name: kestactl reads the window's settings, not a file of its own.
    QString iniName = QString::fromLatin1(SettingsFileName);
    QString besideIni = paths.ProgramDir + iniName;

    // The installed check comes first, so a prefix that root can write still uses the user
    // folders.
    paths.Portable =
        InstalledDataDir(executablePath).isEmpty() && CanWriteIn(paths.ProgramDir) && CanWriteFile(besideIni);
    if (paths.Portable) {
        paths.IniPath = besideIni;
        paths.BasesDir = paths.ProgramDir + "Bases/";
        paths.BackupsDir = paths.ProgramDir + "Backups/";
    } else {
        QDir().mkpath(userConfigDir);
        paths.IniPath = QDir(userConfigDir).filePath(iniName);
        paths.BasesDir = QDir::cleanPath(userDataDir) + "/Bases/";
        paths.BackupsDir = QDir::cleanPath(userDataDir) + "/Backups/";
        // Copied only when the user folder has no settings file yet.
        if (!QFileInfo::exists(paths.IniPath) && QFileInfo::exists(besideIni))
            QFile::copy(besideIni, paths.IniPath);
    }
    return paths;
}

TAppPaths LocateAppFiles(const QString& executablePath) {
    return LocateAppFiles(executablePath, QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation),
                          QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString InstalledDataDir(const QString& executablePath) {
    QDir bin = QFileInfo(executablePath).absoluteDir();
    // Only an executable in a folder named bin can be an installed copy.
    if (bin.dirName() != "bin")
        return {};
    QString data = QDir::cleanPath(bin.absoluteFilePath("../share/kesta-awp"));
    return QFileInfo(data).isDir() ? data : QString();
}

QString ToProgramRelative(const QString& path, const QString& programDir) {
    if (path.isEmpty() || QDir::isRelativePath(path))
        return path;
    QString base = QDir::cleanPath(programDir) + "/";
    QString clean = QDir::cleanPath(path);
    // Example: programDir "/opt/k" and path "/opt/k/Bases/a.db" give "Bases/a.db". Because of the
    // trailing slash in base, "/opt/kx/a.db" stays absolute.
    if (!clean.startsWith(base))
        return path;
    return clean.mid(base.size());
}

QString ResolveProgramPath(const QString& path, const QString& programDir) {
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    // Example: "Bases/a.db" with "/opt/k" gives "/opt/k/Bases/a.db".
    return QDir::cleanPath(QDir(programDir).filePath(path));
}
