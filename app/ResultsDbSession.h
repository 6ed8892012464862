#pragma once
// The window's results database: opened at the window's first showing (the table of every
// archive of every detector program created or brought up to date), closed when it closes.
#include "ResultsDatabase.h"
#include "ResultsSettings.h"

#include <QString>

#include <memory>

struct TArcDefs;

class TResultsDbSession {
public:
    // False when the database itself cannot be opened; every table is then unavailable and Error
    // says why. Opening again tries once more what could not be opened (a database or table
    // another program held locked, a server that was away) and leaves the rest as it is.
    bool Open(const QString& basesDir);
    // Which database Open connects to: the settings file's [Database] section.
    TDatabaseSettings Where;
    void Close();
    // Open was called (the database may still have failed to open).
    bool IsOpen() const { return Db != nullptr; }
    const QString& Error() const { return OpenError; }

    // The table of the definition's first archive; null before Open or for an unknown index.
    TResultsTable* ProgramTable(int defIndex);
    TResultsDatabase* Database() { return Db.get(); }

private:
    std::unique_ptr<TResultsDatabase> Db;
    QString OpenError;
    bool Usable = false; // the settings name a database
};
