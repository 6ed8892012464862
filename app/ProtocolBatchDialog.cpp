/*
 * Builds the batch question: two row choices showing their counts, three output choices, and
 * OK/Cancel. The constructor picks the defaults and disables choices that have no rows. After
 * exec, Rows and Output read which buttons are checked.
 */
#include "ProtocolBatchDialog.h"

#include "Texts.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFrame>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TProtocolBatchDialog::TProtocolBatchDialog(int selected, int shown, QWidget* parent)
    : QDialog(parent),
      SelectedRows(new QRadioButton(TrFormat("IDS_BatchSelectedRows", {QString::number(selected)}))),
      ShownRows(new QRadioButton(TrFormat("IDS_BatchAllRows", {QString::number(shown)}))),
      ToPdf(new QRadioButton(Tr("IDS_BatchToPdf"))), ToPrinter(new QRadioButton(Tr("IDS_BatchToPrinter"))),
      ToPreview(new QRadioButton(Tr("IDS_BatchToPreview"))),
      Buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel)) {
    setObjectName("ProtocolBatchDialog");
    setWindowTitle(Tr("IDS_BatchProtocols"));
    SelectedRows->setObjectName("BatchSelectedRows");
    ShownRows->setObjectName("BatchShownRows");
    ToPdf->setObjectName("BatchToPdf");
    ToPrinter->setObjectName("BatchToPrinter");
    ToPreview->setObjectName("BatchToPreview");
    // Two groups of choices, each with its own exclusive buttons.
    auto* rows = new QButtonGroup(this);
    rows->addButton(SelectedRows);
    rows->addButton(ShownRows);
    auto* outputs = new QButtonGroup(this);
    for (QRadioButton* b : {ToPdf, ToPrinter, ToPreview})
        outputs->addButton(b);
    SelectedRows->setEnabled(selected > 0);
    (selected > 1 ? SelectedRows : ShownRows)->setChecked(true);
    ShownRows->setEnabled(shown > 0);
    ToPdf->setChecked(true);
    // OK stays off only when there are no rows at all, since then neither row choice can be used.
    Buttons->button(QDialogButtonBox::Ok)->setEnabled(selected > 0 || shown > 0);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SelectedRows);
    layout->addWidget(ShownRows);
    layout->addWidget(line);
    layout->addWidget(ToPdf);
    layout->addWidget(ToPrinter);
    layout->addWidget(ToPreview);
    layout->addStretch(1);
    layout->addWidget(Buttons);
}

TProtocolBatchDialog::TRows TProtocolBatchDialog::Rows() const {
    // Any state other than SelectedRows being checked reads as Shown.
    return SelectedRows->isChecked() ? TRows::Selected : TRows::Shown;
}

TProtocolBatchDialog::TOutput TProtocolBatchDialog::Output() const {
    // Pdf is the answer whenever neither other output is checked; ToPdf starts checked.
    return ToPrinter->isChecked() ? TOutput::Print : ToPreview->isChecked() ? TOutput::Preview : TOutput::Pdf;
}
