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

namespace {

// The number the ASCII digits at [from, from + count) of text make; -1 when one is not a digit.
int DigitsAt(const QString& text, int from, int count) {
    int n = 0;
    for (int i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

// The time of "dd.MM.yyyy hh:mm:ss" when it is written in whole two-digit fields and exists.
bool CanonicalTime(const QString& text) {
    const int h = DigitsAt(text, 11, 2), m = DigitsAt(text, 14, 2), s = DigitsAt(text, 17, 2);
    return h >= 0 && m >= 0 && s >= 0 && text[13] == u':' && text[16] == u':' && QTime::isValid(h, m, s);
}

} // namespace

QString InspectedAtOf(const QString& dateTime) {
    QString text = dateTime.trimmed();
    if (text.size() < 10)
        return QString();
    // The form the detector writes is read field by field: a synchronisation reads tens of
    // thousands, and Qt's parser costs more than storing the row. Anything else, and a date
    // that does not exist, goes through the parser, which has the last word.
    const int day = DigitsAt(text, 0, 2), month = DigitsAt(text, 3, 2), year = DigitsAt(text, 6, 4);
    if (day >= 0 && month >= 0 && year >= 0 && text[2] == u'.' && text[5] == u'.' &&
        QDate::isValid(year, month, day)) {
        QString iso = text.mid(6, 4) + u'-' + text.mid(3, 2) + u'-' + text.left(2);
        if (text.size() != 19 || text[10] != u' ')
            return iso;
        if (CanonicalTime(text))
            return iso + u' ' + text.mid(11, 8);
    }
    QDate date = QDate::fromString(text.left(10), "dd.MM.yyyy");
    if (!date.isValid())
        return QString();
    QString iso = date.toString("yyyy-MM-dd");
    QTime time = QTime::fromString(text.mid(11, 8), "hh:mm:ss");
    return time.isValid() && text.size() == 19 && text[10] == ' ' ? iso + " " + time.toString("hh:mm:ss")
                                                                  : iso;
}
