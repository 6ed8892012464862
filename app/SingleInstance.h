#pragma once
// One workstation per user session: two copies would fight over the detector and the settings.
// A lock file holds the claim; a copy that crashed leaves a file whose process is gone, which the
// next start recognises as stale and takes over.
#include <QLockFile>
#include <QString>

#include <memory>

class TSingleInstance {
public:
    explicit TSingleInstance(const QString& lockPath);
    // False when another running copy holds the lock.
    bool Claim();

    static QString DefaultLockPath();

private:
    std::unique_ptr<QLockFile> Lock;
};

// "The program is already running", task-modal, captioned with the executable's file name.
void ShowAlreadyRunning(const QString& executablePath);
