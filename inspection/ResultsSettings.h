#pragma once
// Where the results database is, as the settings file's [Database] section and kestactl's
// --db-* options give it: Driver (sqlite, the default, or postgres), Host, Port, Name, User. No
// password is ever read from or written to the settings: libpq takes it from PGPASSWORD or the
// user's ~/.pgpass, which only that user can read.
#include "ResultsDatabase.h"

#include <QString>

class QSettings;

struct TDatabaseSettings {
    QString Driver;
    QString Host;
    QString Port;
    QString Name;
    QString User;
};

// The [Database] section; absent keys stay empty.
TDatabaseSettings ReadDatabaseSettings(QSettings& settings);

// The connection options: the SQLite file in basesDir, or the server. A server database without a
// Name is "kesta". False, with the reason, for an unknown driver or a port that is not a number.
bool MakeResultsOptions(const TDatabaseSettings& s, const QString& basesDir, TResultsOptions& options,
                        QString& error);
