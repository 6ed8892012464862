/*
 * Builds one production-log row per factory write and files it through the recorder, whatever the
 * write's outcome. RunLoggedWrite runs the write, and Fill then completes the row with the
 * memory-test result, the success flag, the error text and, after a success, the identity that
 * Written returns. Log hands the row to the recorder, or returns a warning when there is none.
 */
#include "ProductionLog.h"

#include "Error.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QFileInfo>

TProductionRow ProductionRowFor(const TDeviceInfo& identity, const QString& operation,
                                const std::vector<std::string>& packageFiles) {
    TProductionRow row;
    row.Serial = identity.SerialNo;
    QDate made(identity.MadeAt.Year(), identity.MadeAt.Month(), identity.MadeAt.Day());
    // A date that QDate rejects leaves ManufactureDate empty, which AddProduction stores as NULL.
    if (made.isValid())
        row.ManufactureDate = made.toString(Qt::ISODate);
    row.HardwareVersion = int(identity.ShownHardwareVersion());
    row.Operation = operation;
    for (const std::string& file : packageFiles) {
        QString path = QString::fromStdString(file);
        row.Packages.push_back({QFileInfo(path).fileName(), FileSha256(path)});
    }
    return row;
}

// Empty when the file cannot be opened or read, so a package that cannot be read still gets its
// entry, with no hash.
QString FileSha256(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

namespace {

void Fill(TLoggedWrite& w, bool succeeded, const std::string& error) {
    if (w.MemoryTest) {
        std::optional<bool> test = w.MemoryTest();
        if (test)
            w.Row.MemoryTest = *test ? QStringLiteral("passed") : QStringLiteral("failed");
    }
    w.Row.Succeeded = succeeded;
    w.Row.Error = QString::fromStdString(error);
    if (succeeded && w.Written) {
        if (std::optional<TDeviceInfo> now = w.Written()) {
            // Built with no package files, so only the identity fields are taken; the package list
            // and hashes from before the write stay.
            TProductionRow fresh = ProductionRowFor(*now, w.Row.Operation, {});
            w.Row.Serial = fresh.Serial;
            w.Row.ManufactureDate = fresh.ManufactureDate;
            w.Row.HardwareVersion = fresh.HardwareVersion;
        }
    }
}

TMessage Log(TFleetRecorder* recorder, const TProductionRow& row) {
    if (!recorder)
        return TMessage("IDS_FleetNotRecorded", {std::string()}, "no results database");
    return recorder->ProductionWrite(row);
}

} // namespace

bool RunLoggedWrite(TFleetRecorder* recorder, TLoggedWrite w, TMessage& warning) {
    bool succeeded = false;
    try {
        succeeded = w.Write();
    } catch (const TKestaError& e) {
        // The row is logged before the rethrow, so a write that throws still leaves its failed
        // row, and the recorder's warning is set even though the caller sees the exception.
        Fill(w, false, w.Text(e.Message));
        warning = Log(recorder, w.Row);
        throw;
    } catch (const std::exception& e) {
        Fill(w, false, e.what());
        warning = Log(recorder, w.Row);
        throw;
    }
    std::string error;
    if (!succeeded) {
        TMessage why = w.Refusal ? w.Refusal() : TMessage();
        // A refusal with no message id, or no Refusal at all, is logged as "refused".
        error = why.Id.empty() ? std::string("refused") : w.Text(why);
    }
    Fill(w, succeeded, error);
    warning = Log(recorder, w.Row);
    return succeeded;
}
