#include "SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

TSingleInstance::TSingleInstance(const QString& lockPath) : Lock(std::make_unique<QLockFile>(lockPath)) {
    // Age alone never makes a live copy's lock stale; only a vanished owner does.
    Lock->setStaleLockTime(0);
}

bool TSingleInstance::Claim() {
    if (Lock->isLocked())
        return true;
    if (Lock->tryLock(0))
        return true;
    // tryLock removes a stale file itself; this covers a file left by a crashed copy whose
    // process id was since reused by an unrelated program.
    if (Lock->error() == QLockFile::LockFailedError && Lock->removeStaleLockFile())
        return Lock->tryLock(0);
    return false;
}

QString TSingleInstance::DefaultLockPath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return QDir(dir).filePath("tarbonel_234627.lock");
}

void ShowAlreadyRunning(const QString& executablePath) {
    QMessageBox box(QMessageBox::Critical, QFileInfo(executablePath).fileName(),
                    "The program is already running", QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}
