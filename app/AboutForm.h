/*
 * Declares the About dialog, whose child widgets are public pointers created and parented in its
 * constructor, with texts reapplied on show and on language change.
 */
#pragma once
// The program's name, version and web site.
#include <QDialog>

class QLabel;
class QPushButton;

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* CompanyUrl = "https://kesta-awp.example.org";

    explicit TAboutForm(QWidget* parent = nullptr);

    QLabel* AboutImg;
    QLabel* ProgNameLabel;
    QLabel* LabelCompanyLink;
    QPushButton* OkButton;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ApplyTexts();
    void LabelCompanyLinkClick();
};
