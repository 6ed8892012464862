#pragma once
// The inspection protocol from the window: preview, printing on the default printer, and export
// to a PDF file. Each renders the page with the one protocol painter.
#include "ProtocolReport.h"

#include <QPointer>
#include <QPrinterInfo>
#include <QString>
#include <QWidget>

#include <functional>

class QFileDialog;
class QSettings;

enum class TProtocolOutput { Preview, Print };

// The protocol of the row with the picture the window last drew.
TProtocolData WindowProtocol(TProtocolProgram program, const TResultRow& row, const QImage& picture);

// Shows the modal preview, or prints one copy at once on the printer given (the default one
// unless told otherwise); with no printer the user is told so and nothing is printed.
void ShowProtocolReport(QWidget* owner, TProtocolOutput output, const TProtocolData& data,
                        const QPrinterInfo& printer = QPrinterInfo::defaultPrinter());

// Asks for a file name (starting in the folder last used, kept in the settings) and writes the
// PDF; the user is told when it cannot be written. False when cancelled or not written. run
// shows the save dialog (exec when empty).
bool ExportProtocolPdf(QWidget* owner, QSettings& settings, const TProtocolData& data,
                       const std::function<bool(QFileDialog&)>& run = {});
// The settings key of the folder the last PDF went to.
extern const char* const ProtocolPdfFolderKey;
// Writes the PDF, telling the user when it cannot be written.
bool SaveProtocolPdf(QWidget* owner, const TProtocolData& data, const QString& path);

// Keeps a widget (the main tool bar) disabled while a protocol is produced and gives it back the
// state it had, however the work ends.
class TDisabledWhile {
public:
    explicit TDisabledWhile(QWidget* widget) : Widget(widget), WasEnabled(widget && widget->isEnabled()) {
        if (Widget)
            Widget->setEnabled(false);
    }
    ~TDisabledWhile() {
        if (Widget)
            Widget->setEnabled(WasEnabled);
    }
    TDisabledWhile(const TDisabledWhile&) = delete;
    TDisabledWhile& operator=(const TDisabledWhile&) = delete;

private:
    QPointer<QWidget> Widget;
    bool WasEnabled;
};
