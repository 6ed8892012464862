/*
 * Reads and writes the laboratory's details and each inspector's name and qualification in the
 * settings, trimming values on write. Inspector keys sit under Inspectors/<login>/. OsUserName
 * gives that login from the effective user's account entry, then from the USER and LOGNAME
 * variables, then falls back to "unknown". ConclusionWriter names the inspector, or the login when
 * no name is stored.
 */
#include "LabSettings.h"

#include <QSettings>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace {

QString Key(const QString& login, const char* name) {
    // A login never holds a slash; one that did would not reach another user's keys.
    QString user = login;
    // Example: "a/b" becomes "a_b", so the login stays one key group.
    user.replace('/', '_').replace('\\', '_');
    return "Inspectors/" + user + "/" + QLatin1String(name);
}

} // namespace

TLaboratory ReadLaboratory(const QSettings& settings) {
    TLaboratory lab;
    lab.Organisation = settings.value("Laboratory/Organisation").toString();
    lab.Address = settings.value("Laboratory/Address").toString();
    lab.Logo = settings.value("Laboratory/Logo").toString();
    return lab;
}

void WriteLaboratory(QSettings& settings, const TLaboratory& lab) {
    settings.setValue("Laboratory/Organisation", lab.Organisation.trimmed());
    settings.setValue("Laboratory/Address", lab.Address.trimmed());
    settings.setValue("Laboratory/Logo", lab.Logo.trimmed());
}

TInspector ReadInspector(const QSettings& settings, const QString& login) {
    TInspector inspector;
    inspector.Name = settings.value(Key(login, "Name")).toString();
    inspector.Qualification = settings.value(Key(login, "Qualification")).toString();
    return inspector;
}

void WriteInspector(QSettings& settings, const QString& login, const TInspector& inspector) {
    settings.setValue(Key(login, "Name"), inspector.Name.trimmed());
    settings.setValue(Key(login, "Qualification"), inspector.Qualification.trimmed());
}

QString OsUserName() {
    // The account the process runs as, not what the environment claims.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // Success also needs an entry found with a non-empty name.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name &&
        *found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    // Checked in this order; blank values are skipped.
    for (const char* variable : {"USER", "LOGNAME"}) {
        QString name = qEnvironmentVariable(variable).trimmed();
        if (!name.isEmpty())
            return name;
    }
    return QStringLiteral("unknown");
}

QString ConclusionWriter(const TInspector& inspector, const QString& login) {
    const QString name = inspector.Name.trimmed();
    // A name of only spaces counts as missing, so the login is used.
    return name.isEmpty() ? login : name;
}

QString ConclusionWriter(const QSettings& settings) {
    const QString login = OsUserName();
    return ConclusionWriter(ReadInspector(settings, login), login);
}
