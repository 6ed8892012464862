/*
 * Builds and runs the settings dialog: two group boxes of line edits filled from the INI file at
 * IniPath, a logo row with a live preview, and OK/Cancel. The constructor sets the texts and then
 * Load fills the edits from the file. ShowLogo follows LogoEdit through textChanged, so Load,
 * ChooseLogo and the Clear button only change the text and the preview redraws itself. accept
 * closes the dialog only when Store has checked the logo and synced the file without error.
 * EditSettings sends the logo file dialog through the page context's runner.
 */
#include "SettingsForm.h"

#include "AppPaths.h"
#include "PageContext.h"
#include "Texts.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace {

// The preview's box: the footer's proportions, larger.
constexpr int PreviewWidth = 240, PreviewHeight = 54;

QString ImageFilter() {
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << "*." + QString::fromLatin1(format);
    return Tr("IDS_ImageFilter") + " (" + patterns.join(' ') + ")";
}

} // namespace

// The widgets are created without a parent; the layouts built below reparent them to the dialog,
// which then owns and deletes them.
TSettingsForm::TSettingsForm(const QString& iniPath, const QString& programDir, const QString& login,
                             QWidget* parent)
    : QDialog(parent), LabBox(new QGroupBox), OrganisationEdit(new QLineEdit), AddressEdit(new QLineEdit),
      LogoEdit(new QLineEdit), LogoButton(new QPushButton), LogoClearButton(new QPushButton),
      LogoPreview(new QLabel), InspectorBox(new QGroupBox), InspectorNameEdit(new QLineEdit),
      QualificationEdit(new QLineEdit),
      Buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel)), IniPath(iniPath),
      ProgramDir(programDir), Login(login), OrganisationLabel(new QLabel), AddressLabel(new QLabel),
      LogoLabel(new QLabel), NameLabel(new QLabel), QualificationLabel(new QLabel) {
    // The object names let each widget be found by name with findChild.
    setObjectName("SettingsForm");
    setModal(true);
    OrganisationEdit->setObjectName("OrganisationEdit");
    AddressEdit->setObjectName("AddressEdit");
    LogoEdit->setObjectName("LogoEdit");
    LogoButton->setObjectName("LogoButton");
    LogoClearButton->setObjectName("LogoClearButton");
    LogoPreview->setObjectName("LogoPreview");
    InspectorNameEdit->setObjectName("InspectorNameEdit");
    QualificationEdit->setObjectName("QualificationEdit");
    // Without a name of their own, conclusions carry the login.
    InspectorNameEdit->setPlaceholderText(Login);

    // A fixed box keeps a large logo from growing the dialog; ShowLogo scales the image to 4
    // pixels less each way so it fits inside the frame.
    LogoPreview->setFixedSize(PreviewWidth, PreviewHeight);
    LogoPreview->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LogoPreview->setFrameShape(QFrame::StyledPanel);
    auto* logoRow = new QHBoxLayout;
    logoRow->addWidget(LogoEdit, 1);
    logoRow->addWidget(LogoButton);
    logoRow->addWidget(LogoClearButton);
    auto* lab = new QFormLayout(LabBox);
    lab->addRow(OrganisationLabel, OrganisationEdit);
    lab->addRow(AddressLabel, AddressEdit);
    lab->addRow(LogoLabel, logoRow);
    // An empty label puts the preview under the edits' column rather than under the captions.
    lab->addRow(QString(), LogoPreview);
    auto* inspector = new QFormLayout(InspectorBox);
    inspector->addRow(NameLabel, InspectorNameEdit);
    inspector->addRow(QualificationLabel, QualificationEdit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabBox);
    layout->addWidget(InspectorBox);
    layout->addStretch(1);
    layout->addWidget(Buttons);
    connect(Buttons, &QDialogButtonBox::accepted, this, &TSettingsForm::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &TSettingsForm::reject);
    connect(LogoButton, &QPushButton::clicked, this, &TSettingsForm::ChooseLogo);
    // Clearing empties only the edit, which redraws the preview through textChanged; the file
    // loses the logo only when OK succeeds.
    connect(LogoClearButton, &QPushButton::clicked, LogoEdit, &QLineEdit::clear);
    // textChanged also fires for setText, so this single connection keeps the preview right after
    // Load and ChooseLogo; while typing, the file is read again on every keystroke.
    connect(LogoEdit, &QLineEdit::textChanged, this, &TSettingsForm::ShowLogo);
    // The texts come before Load because ShowLogo, which both of them call, needs the translated
    // placeholder texts.
    ApplyTexts();
    Load();
    // The dialog is at least 560 pixels wide and only as tall as its contents need.
    resize(std::max(sizeHint().width(), 560), sizeHint().height());
}

// This runs again on each language change; it ends with ShowLogo because the preview's no-logo and
// bad-logo texts are translated as well.
void TSettingsForm::ApplyTexts() {
    setWindowTitle(Tr("IDS_SettingsCaption"));
    LabBox->setTitle(Tr("IDS_SettingsLab"));
    OrganisationLabel->setText(Tr("IDS_SettingsOrganisation"));
    AddressLabel->setText(Tr("IDS_SettingsAddress"));
    LogoLabel->setText(Tr("IDS_SettingsLogo"));
    LogoButton->setText(Tr("IDS_SettingsChoose"));
    LogoClearButton->setText(Tr("IDS_SettingsClear"));
    // The inspector box's title names the login whose inspector is being edited.
    InspectorBox->setTitle(TrFormat("IDS_SettingsInspector", {Login}));
    NameLabel->setText(Tr("IDS_SettingsInspectorName"));
    QualificationLabel->setText(Tr("IDS_SettingsQualification"));
    Buttons->button(QDialogButtonBox::Ok)->setText(Tr("IDS_ButtonOk"));
    Buttons->button(QDialogButtonBox::Cancel)->setText(Tr("IDS_ButtonCancel"));
    ShowLogo();
}

void TSettingsForm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        ApplyTexts();
    QDialog::changeEvent(event);
}

// Each call opens the file afresh and overwrites whatever the user had typed; the inspector is
// read under Login.
void TSettingsForm::Load() {
    QSettings settings(IniPath, QSettings::IniFormat);
    const TLaboratory lab = ReadLaboratory(settings);
    const TInspector inspector = ReadInspector(settings, Login);
    OrganisationEdit->setText(lab.Organisation);
    AddressEdit->setText(lab.Address);
    LogoEdit->setText(lab.Logo);
    InspectorNameEdit->setText(inspector.Name);
    QualificationEdit->setText(inspector.Qualification);
    ShowLogo();
}

// There are three outcomes: an empty path shows the no-logo text, an unreadable file shows the
// bad-logo text with the reader's error as a tooltip, and otherwise the scaled image appears. The
// tooltip is cleared first so that an old error does not outlive a good image.
void TSettingsForm::ShowLogo() {
    const QString path = LogoEdit->text().trimmed();
    LogoPreview->setToolTip(QString());
    if (path.isEmpty()) {
        LogoPreview->setPixmap(QPixmap());
        LogoPreview->setText(Tr("IDS_SettingsNoLogo"));
        return;
    }
    QImageReader reader(ResolveProgramPath(path, ProgramDir));
    // The reader applies the orientation stored in the file, so a rotated photo is previewed
    // upright.
    reader.setAutoTransform(true);
    const QImage logo = reader.read();
    if (logo.isNull()) {
        LogoPreview->setPixmap(QPixmap());
        LogoPreview->setText(Tr("IDS_SettingsLogoBad"));
        LogoPreview->setToolTip(reader.errorString());
        return;
    }
    // KeepAspectRatio fits the image into 236 by 50 pixels: a 1000 by 500 logo is limited by the
    // height (50/500) and becomes 100 by 50.
    LogoPreview->setPixmap(QPixmap::fromImage(
        logo.scaled(PreviewWidth - 4, PreviewHeight - 4, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// The file dialog starts in ProgramDir when the edit is empty; otherwise it starts in the folder
// of the current logo, resolved against ProgramDir.
void TSettingsForm::ChooseLogo() {
    QString start =
        LogoEdit->text().trimmed().isEmpty()
            ? ProgramDir
            : QFileInfo(ResolveProgramPath(LogoEdit->text().trimmed(), ProgramDir)).absolutePath();
    QFileDialog dialog(this, Tr("IDS_SettingsLogoCaption"), start, ImageFilter());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // RunFileDialog replaces exec when it is set, so the choice can be scripted without showing a
    // dialog.
    const bool chosen = RunFileDialog ? RunFileDialog(dialog) : dialog.exec() == QDialog::Accepted;
    // When the dialog is cancelled or nothing is selected, the edit and the preview stay as they
    // were.
    if (!chosen || dialog.selectedFiles().isEmpty())
        return;
    // A logo beside a portable copy stays found when the copy moves.
    LogoEdit->setText(ToProgramRelative(dialog.selectedFiles().first(), ProgramDir));
}

// The logo is checked trimmed but written as typed. An empty logo skips the check, which makes
// clearing the logo always pass.
bool TSettingsForm::Store() {
    TLaboratory lab{OrganisationEdit->text(), AddressEdit->text(), LogoEdit->text()};
    if (!lab.Logo.trimmed().isEmpty()) {
        QImageReader reader(ResolveProgramPath(lab.Logo.trimmed(), ProgramDir));
        // canRead only finds the file and recognises its format, without decoding the whole image.
        if (!reader.canRead()) {
            QMessageBox::warning(
                this, Tr("IDS_MainCaption"),
                MessageText(TMessage("IDS_LogoUnreadable",
                                     {QDir::toNativeSeparators(reader.fileName()).toStdString()},
                                     reader.errorString().toStdString())));
            // Returning before QSettings is opened means nothing at all is written.
            return false;
        }
    }
    QSettings settings(IniPath, QSettings::IniFormat);
    WriteLaboratory(settings, lab);
    WriteInspector(settings, Login, TInspector{InspectorNameEdit->text(), QualificationEdit->text()});
    // sync writes the file now, so a write failure shows in status() while the dialog, and what
    // was typed into it, is still open.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        QMessageBox::critical(this, Tr("IDS_MainCaption"),
                              TrFormat("IDS_SettingsNotSaved", {QDir::toNativeSeparators(IniPath)}));
        return false;
    }
    return true;
}

// When Store fails the dialog stays open; Store has already shown the reason.
void TSettingsForm::accept() {
    if (Store())
        QDialog::accept();
}

// The form lives on the stack for one modal run. The lambda holds ctx by reference, which is valid
// because exec returns before the function does. The exec result is not needed because Store has
// already written on OK.
void EditSettings(QWidget* owner, TPageContext& ctx) {
    TSettingsForm form(ctx.Paths.IniPath, ctx.ProgramDir, OsUserName(), owner);
    form.RunFileDialog = [&ctx](QFileDialog& dialog) { return ctx.ExecFileDialog(dialog); };
    form.exec();
}
