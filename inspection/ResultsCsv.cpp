#include "ResultsCsv.h"

#include "Error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSaveFile>
#include <QStringList>

namespace {

[[noreturn]] void WriteFailed(const QString& path, const QString& why) {
    std::string where = QDir::toNativeSeparators(path).toStdString();
    throw TKestaError(TMessage("IDS_FileWriteFailed", {where}, where + ": " + why.toStdString()));
}

} // namespace

const QStringList& ResultsCsvColumns() {
    static const QStringList columns = {"Number",       "ID",           "Name",      "DateTime",
                                        "Width",        "Height",       "Step",      "DeviceNumber",
                                        "Conclusion",   "ProbeName",    "SliderNum", "ConclusionText",
                                        "ConclusionBy", "ConclusionAt", "ImageSize", "ImageSHA256"};
    return columns;
}

QString CsvField(const QString& text) {
    if (!text.contains('"') && !text.contains(',') && !text.contains('\n') && !text.contains('\r'))
        return text;
    QString quoted = text;
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

int64_t WriteResultsCsv(TResultsTable& table, const TResultsFilter& filter, const TResultsSort& sort,
                        const QString& path, const std::function<bool(int64_t rows)>& going) {
    // QSaveFile writes beside the target and renames over it at commit: a cut export never
    // leaves a half file under the name asked for, and an older export stays whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        WriteFailed(path, file.errorString());
    QByteArray chunk;
    auto flush = [&](bool always) {
        if (!always && chunk.size() < (1 << 16))
            return;
        if (file.write(chunk) != chunk.size())
            WriteFailed(path, file.errorString());
        chunk.clear();
    };
    auto record = [&](const QStringList& fields) {
        QStringList out;
        out.reserve(fields.size());
        for (const QString& f : fields)
            out << CsvField(f);
        chunk += out.join(',').toUtf8();
        chunk += "\r\n";
        flush(false);
    };
    record(ResultsCsvColumns());
    // Rows between two reports: often enough for a progress bar, seldom enough to cost nothing.
    constexpr int64_t ReportEvery = 256;
    int64_t rows = 0;
    // Thrown out of the row visit: the read ends at once rather than going on to the last row.
    struct TStopped {};
    try {
        table.VisitRows(filter, sort, true, [&](const TResultRow& r) {
            record(
                {r.Number, r.RecordKey.isEmpty() ? r.ID : r.RecordKey, r.Name, r.DateTime,
                 QString::number(r.Width), QString::number(r.Height), QString::number(r.Step), r.DeviceNumber,
                 r.Conclusion, r.ProbeName, r.SliderNum, r.ConclusionText, r.ConclusionBy, r.ConclusionAt,
                 QString::number(r.Image.size()),
                 QString::fromLatin1(QCryptographicHash::hash(r.Image, QCryptographicHash::Sha256).toHex())});
            ++rows;
            if (going && rows % ReportEvery == 0 && !going(rows))
                throw TStopped();
        });
    } catch (const TStopped&) {
        // Never committed: the temporary file goes and path keeps what it had.
        file.cancelWriting();
        return -1;
    }
    flush(true);
    if (!file.commit())
        WriteFailed(path, file.errorString());
    return rows;
}
