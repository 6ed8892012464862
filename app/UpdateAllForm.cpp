/*
 * One dialog object serves two modal showings. Ask lists the offered updates and the invalid
 * packages, with OK, Cancel and the keep-data box. ShowSummary reuses the label and the list for
 * the results, with OK alone. The Summary flag picks the OK caption in ApplyTexts, so each entry
 * point sets the flag and reapplies the texts before filling the widgets. SummaryLines builds the
 * summary's text apart from any widget; its first line becomes the heading.
 */
#include "UpdateAllForm.h"

#include "Format.h"
#include "Texts.h"
#include "UpdateAll.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString Text(const std::string& s) {
    return QString::fromStdString(s);
}

// Each line shows the installed name and version, an arrow, the packaged version and then the file
// name in brackets, with two spaces between the parts.
QString UpdateLine(const TPackageUpdate& u, TLanguageId language) {
    return QString("%1  %2 \u2192 %3  (%4)")
        .arg(Text(u.Installed.Name(language)), Text(FormatVersion(u.Installed.Version)),
             Text(FormatVersion(u.Package.Header.Version)), Text(u.Package.FileName));
}

// A message on one line of the list, its technical detail in brackets behind it.
QString OneLine(const TMessage& message) {
    // The message is rebuilt from Id and Args alone, so Detail appears only here, in brackets;
    // newlines become spaces so the message fits one list row.
    QString text = MessageText(TMessage(message.Id, message.Args)).replace('\n', ' ');
    return message.Detail.empty() ? text : text + " (" + Text(message.Detail) + ")";
}

} // namespace

// The counts are given in the order updated, failed, skipped: two updated steps and one failed
// step give 2, 1, 0. Each step then gets one line, followed by an indented reason when the reason
// has an Id and an indented backup line when a backup path is set.
QStringList SummaryLines(const TUpdateAllSummary& summary, TLanguageId language) {
    QStringList lines;
    lines << TrFormat("IDS_UpdateAllSummary", {QString::number(summary.Count(TUpdateResult::Updated)),
                                               QString::number(summary.Count(TUpdateResult::Failed)),
                                               QString::number(summary.Count(TUpdateResult::Skipped))});
    for (const TUpdateStep& s : summary.Steps) {
        lines << Tr(UpdateResultId(s.Result)) + ": " + UpdateLine(s.Update, language);
        if (!s.Reason.Id.empty())
            lines << "    " + OneLine(s.Reason);
        if (!s.Backup.empty())
            lines << "    " + TrFormat("IDS_BackupSaved", {Text(s.Backup)});
    }
    return lines;
}

TUpdateAllForm::TUpdateAllForm(QWidget* parent) : QDialog(parent) {
    setObjectName("UpdateAllForm");
    // The window has a title and a close button only, with no minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setWordWrap(true);
    ItemsList = new QListWidget(this);
    ItemsList->setObjectName("ItemsList");
    // The list is for reading only; rows cannot be selected.
    ItemsList->setSelectionMode(QAbstractItemView::NoSelection);
    ItemsList->setMinimumSize(480, 160);
    SaveArcsSettings = new QCheckBox(this);
    SaveArcsSettings->setObjectName("SaveArcsSettings");
    SaveArcsSettings->setChecked(true);
    OKBut = new QPushButton(this);
    OKBut->setObjectName("OKBut");
    OKBut->setDefault(true);
    CancelBut = new QPushButton(this);
    CancelBut->setObjectName("CancelBut");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBut);
    buttons->addWidget(CancelBut);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(ItemsList, 1);
    layout->addWidget(SaveArcsSettings);
    layout->addLayout(buttons);
    connect(OKBut, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBut, &QPushButton::clicked, this, &QDialog::reject);
    ApplyTexts();
}

void TUpdateAllForm::ApplyTexts() {
    setWindowTitle(Tr("IDS_MainCaption"));
    SaveArcsSettings->setText(Tr("IDS_SaveTunArcs"));
    // OK reads as the update button while asking, and as plain OK in the summary.
    OKBut->setText(Summary ? Tr("IDS_ButtonOk") : Tr("IDS_UpdateAllBut"));
    CancelBut->setText(Tr("IDS_ButtonCancel"));
}

void TUpdateAllForm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        ApplyTexts();
    QDialog::changeEvent(event);
}

// Ask resets everything that ShowSummary may have changed: the flag, the box, the Cancel button
// and OK's enabled state.
bool TUpdateAllForm::Ask(const TFolderOffer& offer, TLanguageId language, bool& keepData) {
    Summary = false;
    ApplyTexts();
    Label1->setText(TrFormat("IDS_UpdateAllConfirm", {QString::number(offer.Updates.size())}));
    ItemsList->clear();
    for (const TPackageUpdate& u : offer.Updates)
        ItemsList->addItem(UpdateLine(u, language));
    // Listed so that a damaged file on the shelf is noticed, never offered.
    for (const TFolderPackage& p : offer.Invalid) {
        auto* item =
            new QListWidgetItem(OneLine(TMessage("IDS_FolderPackageInvalid", {p.FileName}, p.Reason)));
        // With no flags the row is greyed out and inert, so an invalid package cannot be picked.
        item->setFlags(Qt::NoItemFlags);
        ItemsList->addItem(item);
    }
    SaveArcsSettings->setChecked(true);
    SaveArcsSettings->show();
    CancelBut->show();
    // With no updates OK is disabled, so a folder holding only invalid packages can only be
    // declined.
    OKBut->setEnabled(!offer.Updates.empty());
    bool go = exec() == QDialog::Accepted;
    // keepData is written even when the user declines.
    keepData = SaveArcsSettings->isChecked();
    return go;
}

// The counts line is taken out of the list to become the heading. The box and Cancel are hidden,
// and OK is enabled again because Ask may have disabled it.
void TUpdateAllForm::ShowSummary(const TUpdateAllSummary& summary, TLanguageId language) {
    Summary = true;
    ApplyTexts();
    QStringList lines = SummaryLines(summary, language);
    Label1->setText(lines.takeFirst());
    ItemsList->clear();
    ItemsList->addItems(lines);
    SaveArcsSettings->hide();
    CancelBut->hide();
    OKBut->setEnabled(true);
    exec();
}
