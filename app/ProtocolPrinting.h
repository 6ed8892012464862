#pragma once
// The inspection protocol from the window: preview, printing on the default printer, and export
// to a PDF file. Each renders the page with the one protocol painter.
#include "ProtocolReport.h"

#include <QString>

class QSettings;
class QWidget;

enum class TProtocolOutput { Preview, Print };

// The protocol of the row with the picture the window last drew.
TProtocolData WindowProtocol(TProtocolProgram program, const TResultRow& row, const QImage& picture);

// Shows the modal preview, or prints one copy at once on the default printer; with no printer
// the user is told so and nothing is printed.
void ShowProtocolReport(QWidget* owner, TProtocolOutput output, const TProtocolData& data);

// Asks for a file name (starting in the folder last used, kept in the settings) and writes the
// PDF; the user is told when it cannot be written. False when cancelled or not written.
bool ExportProtocolPdf(QWidget* owner, QSettings& settings, const TProtocolData& data);
// The settings key of the folder the last PDF went to.
extern const char* const ProtocolPdfFolderKey;
// Writes the PDF, telling the user when it cannot be written.
bool SaveProtocolPdf(QWidget* owner, const TProtocolData& data, const QString& path);
