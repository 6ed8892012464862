/*
 * Turns the settings' [Database] section into connection options. ReadDatabaseSettings copies its
 * texts unchecked. MakeResultsOptions then checks the driver name and either points SQLite at the
 * file in basesDir or fills in the server's host, user, name and port.
 */
#include "ResultsSettings.h"

#include <QSettings>

TDatabaseSettings ReadDatabaseSettings(QSettings& settings) {
    TDatabaseSettings s;
    settings.beginGroup("Database");
    s.Driver = settings.value("Driver").toString();
    s.Host = settings.value("Host").toString();
    s.Port = settings.value("Port").toString();
    s.Name = settings.value("Name").toString();
    s.User = settings.value("User").toString();
    settings.endGroup();
    return s;
}

bool MakeResultsOptions(const TDatabaseSettings& s, const QString& basesDir, TResultsOptions& options,
                        QString& error) {
    // Starts from defaults so nothing from an earlier call survives. For SQLite the Host, Port,
    // Name and User read are ignored.
    options = TResultsOptions();
    if (!TResultsOptions::DriverFromName(s.Driver, options.Driver)) {
        error = "unknown database driver \"" + s.Driver + "\" (sqlite or postgres)";
        return false;
    }
    if (!options.IsServer()) {
        options.DatabaseName = TResultsDatabase::DefaultFile(basesDir);
        return true;
    }
    options.Host = s.Host.trimmed();
    options.User = s.User.trimmed();
    options.DatabaseName = s.Name.trimmed().isEmpty() ? QStringLiteral("kesta") : s.Name.trimmed();
    // A blank port keeps the default -1. " 5432 " trims to 5432 and is kept, while "0", "70000" or
    // "abc" are refused.
    if (!s.Port.trimmed().isEmpty()) {
        bool ok = false;
        options.Port = s.Port.trimmed().toInt(&ok);
        if (!ok || options.Port <= 0 || options.Port > 65535) {
            error = "the database port \"" + s.Port + "\" is not a port number";
            return false;
        }
    }
    return true;
}
