#pragma once
// The update question: the installed and the new version, and whether the program's settings and
// archives go along. Closing the window counts as declining, whatever an earlier showing left.
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

class TUpdateProgForm : public QDialog {
    Q_OBJECT
public:
    explicit TUpdateProgForm(QWidget* parent = nullptr);

    // Shows the dialog modally; true when OK was pressed. The box is ticked at every showing.
    bool Ask(const QString& text, const QString& boxCaption);

    bool Accepted = false;
    QLabel* Label1;
    QCheckBox* SaveArcsSettings;
    QPushButton* OKBut;
    QPushButton* CancelBut;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ApplyTexts();
};
