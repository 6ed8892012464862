#pragma once
// Where the settings file and the local tables live. The window and kestactl share one settings
// file, named after the window, so a script's kestactl finds the database the window uses. Portable
// use keeps it and the tables beside the executables; when that folder cannot be written (an installed
// package) they move to the user's configuration and data folders, so nothing the user changes is lost. An
// installed copy (PREFIX/bin beside PREFIX/share/kesta-awp) always uses the user's folders, even when run by
// root, so nothing is ever written under the system prefix.
#include <QString>

struct TAppPaths {
    QString ProgramDir; // the executable's folder, with a trailing separator
    QString IniPath;
    QString BasesDir;
    QString BackupsDir; // records saved before an update or removal takes them off the detector
    bool Portable = true;
};

// The settings file of both programs.
extern const char* const SettingsFileName;

// userConfigDir and userDataDir are the fall-back folders (QStandardPaths in the program).
// When falling back for the first time, a settings file beside the executable is copied over so
// its keys (factory mode, the developer panel) still apply. Creates no Bases folder: whoever opens
// the local tables creates the folder it actually uses (another one may be given, or a server).
TAppPaths LocateAppFiles(const QString& executablePath, const QString& userConfigDir,
                         const QString& userDataDir);
TAppPaths LocateAppFiles(const QString& executablePath);

// PREFIX/share/kesta-awp for an executable in PREFIX/bin, where the package puts the shared files
// (translations); empty for a portable copy.
QString InstalledDataDir(const QString& executablePath);

// Paths inside programDir become relative to it; others stay as they are.
QString ToProgramRelative(const QString& path, const QString& programDir);
// The inverse: relative paths are taken from programDir.
QString ResolveProgramPath(const QString& path, const QString& programDir);
