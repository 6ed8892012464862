#pragma once
// "Update all": first the question (what the package folder offers, the files it cannot offer and
// whether settings and archives go along), then, after the run, its summary: each update with
// what became of it, the reason of a failure and the backup of the removed records.
#include "LanguageId.h"

#include <QDialog>
#include <QStringList>

struct TFolderOffer;
struct TUpdateAllSummary;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

class TUpdateAllForm : public QDialog {
    Q_OBJECT
public:
    explicit TUpdateAllForm(QWidget* parent = nullptr);

    // Shows the offer modally; true when the user goes ahead. keepData carries the box out.
    bool Ask(const TFolderOffer& offer, TLanguageId language, bool& keepData);
    // Shows the summary modally.
    void ShowSummary(const TUpdateAllSummary& summary, TLanguageId language);

    QLabel* Label1;
    QListWidget* ItemsList;
    QCheckBox* SaveArcsSettings;
    QPushButton* OKBut;
    QPushButton* CancelBut;

protected:
    void changeEvent(QEvent* event) override;

private:
    void ApplyTexts();
    bool Summary = false;
};

// The summary as lines of text: the counts, then one line per update with its reason and backup.
QStringList SummaryLines(const TUpdateAllSummary& summary, TLanguageId language);
