#pragma once
// The settings dialog (Tools, Settings...): the laboratory printed in the protocol's footer
// (organisation, address or accreditation line, logo image) and the inspector of the user at the
// desk (name and qualification, printed beside the signature; the name is also what conclusions
// are saved under). Nothing is written until OK, and OK keeps the dialog open when the logo cannot
// be read or the settings file cannot be written, so nothing typed is lost.
#include "LabSettings.h"

#include <QDialog>
#include <QString>

#include <functional>

class QDialogButtonBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TPageContext;

class TSettingsForm : public QDialog {
    Q_OBJECT
public:
    // iniPath: the settings file; programDir: where a relative logo path is taken from; login:
    // the user whose inspector is edited.
    TSettingsForm(const QString& iniPath, const QString& programDir, const QString& login,
                  QWidget* parent = nullptr);

    // Fields from the settings file.
    void Load();
    // Checks and writes; false (the user told why) when the logo cannot be read or the file
    // cannot be written.
    bool Store();

    QGroupBox* LabBox;
    QLineEdit* OrganisationEdit;
    QLineEdit* AddressEdit;
    QLineEdit* LogoEdit;
    QPushButton* LogoButton;
    QPushButton* LogoClearButton;
    QLabel* LogoPreview;
    QGroupBox* InspectorBox;
    QLineEdit* InspectorNameEdit;
    QLineEdit* QualificationEdit;
    QDialogButtonBox* Buttons;
    // Runs the logo file dialog (exec when empty); tests put a scripted choice here.
    std::function<bool(QFileDialog&)> RunFileDialog;

    void accept() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void ApplyTexts();
    void ChooseLogo();
    void ShowLogo();

    QString IniPath;
    QString ProgramDir;
    QString Login;
    QLabel* OrganisationLabel;
    QLabel* AddressLabel;
    QLabel* LogoLabel;
    QLabel* NameLabel;
    QLabel* QualificationLabel;
};

// Tools, Settings...: the dialog over the window's settings file, for the user at the desk.
void EditSettings(QWidget* owner, TPageContext& ctx);
