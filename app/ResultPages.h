#pragma once
// The two results pages (impedance and eddy-current programs) and the one results panel they
// share: it moves onto whichever page is active.
#include <QWidget>

class QLabel;

class TResultPage : public QWidget {
    Q_OBJECT
public:
    // tag - 100 is the index of the program definition whose results the page shows.
    TResultPage(const char* name, int tag, QWidget* parent = nullptr);
    int Tag() const { return PageTag; }

private:
    int PageTag;
};

class TResultsPanel : public QWidget {
    Q_OBJECT
public:
    explicit TResultsPanel(QWidget* parent = nullptr);
    // Moves the panel onto page and shows the results of its program.
    void Attach(TResultPage* page);
    // The print buttons follow whether there is a record to print.
    bool HasRecords() const { return false; }

    QLabel* ResultsPlaceholder;

protected:
    void changeEvent(QEvent* event) override;

private:
    void ApplyTexts();
};
