#pragma once
// The one-page inspection protocol of a result row. One routine lays it out and paints it, for
// the preview, the printer and PDF files alike. QtGui only.
#include <QDateTime>
#include <QImage>
#include <QString>

class QPagedPaintDevice;
class QPainter;
struct TResultRow;

enum class TProtocolProgram { Impedance, EddyCurrent };

// Every text and the picture the page shows, already in the active language.
struct TProtocolData {
    QString Title;
    QString Name; // with its leading space
    QString DeviceNumber;
    QString DateTime;
    QString ProbeName;
    QString SliderNum;
    QString MapTitle;
    QImage Map; // the C-scan picture as the window shows it
    QString Conclusion;
    QString PrintDate;
};

// The protocol's title line for a program's rows.
QString MakeProtocolTitle(TProtocolProgram program);
// The protocol of a row; the picture is drawn here from the row's cells.
TProtocolData MakeProtocol(TProtocolProgram program, const TResultRow& row, const QDateTime& printed);
// The local date in the protocol language's short format, a space and the 24-hour local time with
// seconds and no zone name; at exactly midnight the date alone.
QString FormatPrintDate(const QDateTime& when);

class QPageLayout;
// A4 portrait with the protocol's margins: top and bottom 10 mm, left 30 mm, right 10 mm.
QPageLayout ProtocolPageLayout();
// Gives the device the protocol's page (A4 portrait, its margins) and paints the protocol on it.
// False when the device cannot be painted on.
bool PrintProtocol(const TProtocolData& data, QPagedPaintDevice& device);
// Paints the page on a painter already open on a device whose page layout is set.
void PaintProtocol(const TProtocolData& data, QPainter& painter);
// Writes the protocol as a one-page PDF file; false with a reason when it cannot be written.
bool WriteProtocolPdf(const TProtocolData& data, const QString& path, QString& error);

// The address printed in the page footer.
extern const char* const ProtocolFooterAddress;
