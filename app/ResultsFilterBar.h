#pragma once
// The bar above the results grid that says which rows it shows: free text (name, probe,
// conclusion), an inspection date range, a device serial and "without conclusion", with the count
// of rows found out of the table's. Typing is applied after a short pause, Enter applies at once,
// Esc empties every field, Ctrl+F goes to the free text. The rows themselves are found by the
// database; the bar only reads what the user typed.
#include "ResultsFilter.h"

#include <QWidget>

#include <cstdint>

class QCheckBox;
class QLabel;
class QLayout;
class QLineEdit;
class QTimer;

class TResultsFilterBar : public QWidget {
    Q_OBJECT
public:
    // How long typing may pause before the rows are looked up again.
    static constexpr int PauseMs = 300;

    explicit TResultsFilterBar(QWidget* parent = nullptr);

    // The filter as the fields stand. False when a date field holds something that is not a
    // date; the text then names it.
    bool ReadFilter(TResultsFilter& filter, QString& why) const;
    // Applies what is typed now instead of after the pause.
    void ApplyNow();
    // Empties every field and shows all rows again.
    void Clear();
    // "312 of 48,210", the numbers as the language writes them.
    void ShowCount(int64_t found, int64_t total);
    // Under the fields: why the rows shown are not what the fields ask for (a date that is no
    // date, rows that could not be read); the count goes too when no rows could be read. The next
    // count takes it away.
    void ShowProblem(const QString& text, bool noRows = false);
    // The filter last handed on.
    const TResultsFilter& Applied() const { return Current; }

    // A date as the grid shows it (dd.mm.yyyy) or as kestactl takes it (yyyy-mm-dd); an empty
    // text is a null date (that end open). False for anything else.
    static bool ParseDate(const QString& text, QDate& date);

    QLabel* SearchLabel;
    QLineEdit* SearchEdit;
    QLabel* FromLabel;
    QLineEdit* FromEdit;
    QLabel* ToLabel;
    QLineEdit* ToEdit;
    QLabel* DeviceLabel;
    QLineEdit* DeviceEdit;
    QCheckBox* NoConclusionCheck;
    QLabel* CountLabel;
    QLabel* ProblemLabel;

signals:
    // The fields name other rows than before.
    void FilterChanged(const TResultsFilter& filter);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ApplyTexts();
    void MarkDates();
    void FitWidth();

    QTimer* Pause;
    QLayout* Fields;
    TResultsFilter Current;
    int64_t Found = -1, Total = -1;
};
