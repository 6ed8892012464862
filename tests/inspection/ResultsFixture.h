#pragma once
// A results database in a temporary folder, and a way to look at it with a connection of its own.
#include "ResultsDatabase.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

class TResultsFixture {
public:
    QTemporaryDir Dir;
    QString File = TResultsDatabase::DefaultFile(Dir.path());

    std::unique_ptr<TResultsDatabase> Open(int busyMs = 3000) {
        TResultsOptions o;
        o.DatabaseName = File;
        o.BusyTimeoutMs = busyMs;
        auto db = std::make_unique<TResultsDatabase>(o);
        db->Open();
        return db;
    }

    QByteArray FileHash() const {
        QFile f(File);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }

    // Runs statements on a connection of its own, as another program would.
    void Exec(const QStringList& statements) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fixture");
            db.setDatabaseName(File);
            db.open();
            for (const QString& sql : statements) {
                QSqlQuery q(db);
                if (!q.exec(sql))
                    ADD_FAILURE() << sql.toStdString();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase("fixture");
    }

    static QStringList ColumnNames(TResultsDatabase& db, const QString& table) {
        QSqlRecord r = db.Connection().record(table);
        QStringList names;
        for (int i = 0; i < r.count(); ++i)
            names << r.fieldName(i);
        return names;
    }
};
