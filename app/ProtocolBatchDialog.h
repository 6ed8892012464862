#pragma once
// The question before many protocols are made: which rows (those selected in the grid, or every
// row the page shows) and where they go (one PDF file, the default printer, or the preview).
#include <QDialog>

class QDialogButtonBox;
class QRadioButton;

class TProtocolBatchDialog : public QDialog {
    Q_OBJECT
public:
    enum class TRows { Selected, Shown };
    enum class TOutput { Pdf, Print, Preview };

    // With fewer than two rows selected, every row shown is offered first.
    TProtocolBatchDialog(int selected, int shown, QWidget* parent = nullptr);

    TRows Rows() const;
    TOutput Output() const;

    QRadioButton* SelectedRows;
    QRadioButton* ShownRows;
    QRadioButton* ToPdf;
    QRadioButton* ToPrinter;
    QRadioButton* ToPreview;
    QDialogButtonBox* Buttons;
};
