#pragma once
// What the results pages and kestactl ask of a results table: which rows (free text, a date
// range, a device, rows still without a conclusion) and in which order. Both run in the database
// with bound values; only the folded and parsed forms of a row's texts are computed here, once
// when the row is written.
#include <QDate>
#include <QString>

#include <cstdint>

struct TResultsFilter {
    // Found in Name, ProbeName or Conclusion whatever the letter case, Cyrillic included.
    QString Search;
    // The inspection date, both ends included; a null date leaves that end open. A row whose
    // DateTime is not a real date never matches a range.
    QDate From, To;
    // The serial of the device that made the row (DeviceNumber, stored as five digits); -1: any.
    int64_t Device = -1;
    // Conclusion "_" (the one a synchronised row starts with) or empty.
    bool NoConclusion = false;
    // Rows of exactly this Name (the same part inspected again); null: any.
    QString SameName;
    // The one row of this Seq, for reading rows one at a time; -1: any.
    int64_t Seq = -1;

    bool Empty() const {
        return Search.isEmpty() && From.isNull() && To.isNull() && Device < 0 && !NoConclusion &&
               SameName.isNull() && Seq < 0;
    }
};

struct TResultsSort {
    // One of the table's columns (Number, ID, Name, DateTime, Width, Height, Step, DeviceNumber,
    // Conclusion, ProbeName, SliderNum); empty: table order.
    QString Column;
    bool Descending = false;
};

// "COLUMN" or "COLUMN:desc" (also ":asc"), the column named in any letter case; false with the
// reason otherwise.
bool ParseResultsSort(const QString& text, TResultsSort& sort, QString& why);
// A date as YYYY-MM-DD, a real one only.
bool ParseFilterDate(const QString& text, QDate& date);

// Name and ProbeName case-folded and joined, as stored beside the row for the free search (the
// conclusion is folded on its own, as it changes alone).
QString SearchTextOf(const QString& name, const QString& probe);
// The search words folded the same way.
QString FoldForSearch(const QString& text);
// DateTime ("dd.MM.yyyy hh:mm:ss", unchecked by the device) as "yyyy-MM-dd hh:mm:ss", which sorts
// and compares as text; only the date when the time is not a real one; null when the date is not a
// real date.
QString InspectedAtOf(const QString& dateTime);
