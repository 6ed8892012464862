#pragma once
// The PostgreSQL server the results tests and benchmarks run on, as KESTA_TEST_PG names it:
// "host=... port=... user=... dbname=..." (what tools/pg-test-server.sh start prints). One reading
// for both, so a test and a benchmark never disagree about which server they were given.
#include "ResultsDatabase.h"

#include <QString>
#include <QStringList>

#include <cstdlib>

// The server as connection options; false when the variable is unset or empty.
inline bool TestPgServer(TResultsOptions& o) {
    const char* env = std::getenv("KESTA_TEST_PG");
    if (!env || !*env)
        return false;
    o.Driver = "QPSQL";
    for (const QString& part : QString::fromLocal8Bit(env).split(' ', Qt::SkipEmptyParts)) {
        const QString key = part.section('=', 0, 0), value = part.section('=', 1);
        if (key == "host")
            o.Host = value;
        else if (key == "port")
            o.Port = value.toInt();
        else if (key == "user")
            o.User = value;
        else if (key == "dbname")
            o.DatabaseName = value;
        else if (key == "password")
            o.Password = value;
    }
    return true;
}
