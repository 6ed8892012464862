#pragma once
// The one-page inspection protocol of a result row. One routine lays it out and paints it, for
// the preview, the printer and PDF files alike. QtGui only.
#include "Message.h"

#include <QDateTime>
#include <QImage>
#include <QString>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;
class QSettings;
struct TInspector;
struct TLaboratory;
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
    QImage Map;         // the C-scan picture as the window shows it
    QString Conclusion; // the whole of it, any length
    // Who saved the conclusion and when, printed under its box; empty when not known.
    QString ConclusionBy;
    QString PrintDate;
    // The inspector's name and qualification, printed under the signature line; empty: nothing.
    QString Inspector;
    // The page footer: the laboratory's name, its address or accreditation line and its logo;
    // the footer stays empty when none is given.
    QString Organisation;
    QString Address;
    QImage Logo;
};

// The protocol's title line for a program's rows.
QString MakeProtocolTitle(TProtocolProgram program);
// The protocol of a row; the picture is drawn here from the row's cells. The footer and the
// inspector stay empty until ApplyLaboratory fills them.
TProtocolData MakeProtocol(TProtocolProgram program, const TResultRow& row, const QDateTime& printed);
// Puts the laboratory (footer) and the inspector (beside the signature) into the protocol. A logo
// that cannot be read leaves the footer without it and comes back as IDS_LogoUnreadable, for the
// user to be told; an empty Id otherwise. A relative logo path is taken from programDir.
TMessage ApplyLaboratory(TProtocolData& data, const TLaboratory& lab, const TInspector& inspector,
                         const QString& programDir);
// The same from the settings file, with the inspector of the user running the program.
TMessage ApplyLaboratory(TProtocolData& data, const QSettings& settings, const QString& programDir);
// The inspector's line: name and qualification, whichever are given.
QString InspectorLine(const TInspector& inspector);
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

// How the conclusion fits its box: the box keeps its 60 pixels while the text fits, then grows
// into the room the page has below the summary band, then the type gets smaller, down to a size
// still readable on paper; only past that is the text cut, with an ellipsis.
struct TConclusionFit {
    double BoxHeight = 60; // pixels of the 96 dpi layout
    double Points = 9;
    QString Text;
    bool Cut = false;
};
// growRoom: the layout pixels the box may grow by. The text is measured for device.
TConclusionFit FitConclusion(const QString& text, double growRoom, const QPaintDevice* device);
