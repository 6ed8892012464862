#include "ResultsFilter.h"

#include <QDateTime>
#include <QStringList>
#include <QTime>

namespace {

const QStringList SortColumns = {"Number", "ID",           "Name",       "DateTime",  "Width",    "Height",
                                 "Step",   "DeviceNumber", "Conclusion", "ProbeName", "SliderNum"};

} // namespace

bool ParseResultsSort(const QString& text, TResultsSort& sort, QString& why) {
    QString column = text.section(':', 0, 0).trimmed();
    QString order = text.contains(':') ? text.section(':', 1).trimmed().toLower() : QString();
    if (order != "" && order != "asc" && order != "desc") {
        why = "the order after the column is asc or desc, not \"" + order + "\"";
        return false;
    }
    for (const QString& c : SortColumns) {
        if (c.compare(column, Qt::CaseInsensitive) == 0) {
            sort.Column = c;
            sort.Descending = order == "desc";
            return true;
        }
    }
    why = "\"" + column + "\" is not a column; the columns are " + SortColumns.join(", ");
    return false;
}

bool ParseFilterDate(const QString& text, QDate& date) {
    if (text.size() != 10)
        return false;
    date = QDate::fromString(text, "yyyy-MM-dd");
    return date.isValid();
}

QString FoldForSearch(const QString& text) {
    return text.toCaseFolded();
}

QString SearchTextOf(const QString& name, const QString& probe) {
    // A separator no one types keeps a search from matching across the two fields.
    return FoldForSearch(name) + QChar(0x1F) + FoldForSearch(probe);
}

QString InspectedAtOf(const QString& dateTime) {
    QString text = dateTime.trimmed();
    if (text.size() < 10)
        return QString();
    QDate date = QDate::fromString(text.left(10), "dd.MM.yyyy");
    if (!date.isValid())
        return QString();
    QString iso = date.toString("yyyy-MM-dd");
    QTime time = QTime::fromString(text.mid(11, 8), "hh:mm:ss");
    return time.isValid() && text.size() == 19 && text[10] == ' ' ? iso + " " + time.toString("hh:mm:ss")
                                                                  : iso;
}
