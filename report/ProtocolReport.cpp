#include "ProtocolReport.h"

#include "CscanView.h"
#include "ResultsTable.h"
#include "Texts.h"

#include <QFile>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>

const char* const ProtocolFooterAddress = "kesta-awp.example.org";

namespace {

// The layout is given in pixels of a 96 dpi screen; fonts in points.
constexpr double LayoutDpi = 96.0;
constexpr double TitleBand = 196, DetailBand = 563, FooterBand = 27, BandWidth = 643;
const char* const Arial = "Liberation Sans";
const char* const Verdana = "DejaVu Sans";

QFont Font(const char* family, int points, bool bold = false) {
    QFont f(QString::fromLatin1(family));
    f.setPointSize(points);
    f.setBold(bold);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

class TPage {
public:
    explicit TPage(QPainter& p) : P(p) {
        QPaintDevice* d = p.device();
        ScaleX = d->logicalDpiX() / LayoutDpi;
        ScaleY = d->logicalDpiY() / LayoutDpi;
    }

    QRectF Rect(double left, double top, double width, double height) const {
        return QRectF((left)*ScaleX, (BandTop + top) * ScaleY, width * ScaleX, height * ScaleY);
    }
    void Text(double left, double top, double width, double height, const QFont& font, int flags,
              const QString& text) {
        P.setFont(font);
        // Fonts standing in for the ones the layout was made with run a little wider; a label's
        // last characters must not be cut off. Only the wrapped conclusion keeps to its box.
        if (!(flags & Qt::TextWordWrap))
            flags |= Qt::TextDontClip;
        P.drawText(Rect(left, top, width, height), flags, text);
    }
    // A label sized to its text.
    void Label(double left, double top, const QFont& font, const QString& text) {
        P.setFont(font);
        QFontMetricsF m(font, P.device());
        P.drawText(QPointF(left * ScaleX, (BandTop + top) * ScaleY + m.ascent()), text);
    }
    // A value label that must stay on the page, right edge at right: drawn as Label when it fits;
    // a longer text is set smaller, down to a size still readable on paper, and only past that is
    // it shortened in the middle with an ellipsis, which keeps a probe's or device's number at
    // the end and shows that something is left out.
    void ValueLabel(double left, double top, double right, QFont font, const QString& text) {
        const double room = (right - left) * ScaleX;
        double width = QFontMetricsF(font, P.device()).horizontalAdvance(text);
        if (width <= room) {
            Label(left, top, font, text);
            return;
        }
        const double smallest = 6;
        font.setPointSizeF(std::max(smallest, font.pointSizeF() * room / width * 0.98));
        QFontMetricsF m(font, P.device());
        QString shown = m.horizontalAdvance(text) <= room ? text : m.elidedText(text, Qt::ElideMiddle, room);
        Label(left, top, font, shown);
    }
    double PageHeight() const { return P.device()->height() / ScaleY; }
    double PageWidth() const { return P.device()->width() / ScaleX; }

    QPainter& P;
    double ScaleX = 1, ScaleY = 1;
    double BandTop = 0;
};

} // namespace

QString FormatPrintDate(const QDateTime& when) {
    // The protocol's language decides, not the desktop's locale; the time is the wall clock here,
    // 24-hour and without a zone name.
    QLocale locale(Tr("IDS_RepDateLocale"));
    QDateTime local = when.toLocalTime();
    QString date = locale.toString(local.date(), QLocale::ShortFormat);
    if (local.time() == QTime(0, 0))
        return date;
    return date + u' ' + locale.toString(local.time(), QStringLiteral("HH:mm:ss"));
}

QString MakeProtocolTitle(TProtocolProgram program) {
    return FormatText(QStringLiteral("%s, %s, %s"),
                      {Tr("IDS_DeviceName"),
                       Tr(program == TProtocolProgram::Impedance ? "IDS_ImpedProgName" : "IDS_EddyProgName"),
                       Tr("IDS_Protocol")});
}

TProtocolData MakeProtocol(TProtocolProgram program, const TResultRow& row, const QDateTime& printed) {
    TProtocolData d;
    d.Title = MakeProtocolTitle(program);
    d.Name = u' ' + row.Name;
    d.DeviceNumber = row.DeviceNumber;
    d.DateTime = row.DateTime;
    d.ProbeName = row.ProbeName;
    d.SliderNum = row.SliderNum;
    TCscanView view;
    view.Load(row.Width, row.Height, row.Step, row.Image);
    // The part's size, as the window's captions give it: cells times the step, never the bare
    // cell counts under a millimetre unit.
    d.MapTitle =
        FormatText(QStringLiteral("%s, %dx%d%s"),
                   {Tr("IDS_ControlResult"), QString::number(TCscanView::Extent(row.Width, view.Step)),
                    QString::number(TCscanView::Extent(row.Height, view.Step)), Tr("IDS_Units_mm")});
    d.Map = view.Picture();
    d.Conclusion = row.Conclusion;
    d.PrintDate = FormatPrintDate(printed);
    return d;
}

void PaintProtocol(const TProtocolData& data, QPainter& painter) {
    TPage page(painter);
    painter.setPen(Qt::black);
    const QFont caption = Font(Arial, 10), value = Font(Verdana, 10, true), bold9 = Font(Verdana, 9, true);

    // Title band.
    page.BandTop = 0;
    page.Text(0, 17, 633, 41, Font(Verdana, 14), Qt::AlignLeft | Qt::AlignTop, data.Title);
    painter.setPen(QPen(Qt::black, 2 * page.ScaleY));
    painter.drawLine(page.Rect(0, 64, 640, 0).topLeft(), page.Rect(0, 64, 640, 0).topRight());
    painter.setPen(Qt::black);
    struct TPair {
        double Top, ValueTop;
        const char* Caption;
        const QString& Value;
    };
    const TPair pairs[] = {{76, 74, "IDS_RepObjectName", data.Name},
                           {99, 99, "IDS_RepDeviceNumber", data.DeviceNumber},
                           {123, 123, "IDS_RepControlDate", data.DateTime},
                           {146, 146, "IDS_RepProbe", data.ProbeName},
                           {169, 169, "IDS_RepSlider", data.SliderNum}};
    for (const TPair& pair : pairs) {
        page.Text(0, pair.Top, 200, 20, caption, Qt::AlignRight | Qt::AlignTop, Tr(pair.Caption));
        page.ValueLabel(206, pair.ValueTop, std::min(BandWidth, page.PageWidth()), value, pair.Value);
    }

    // Detail band: the map and its title.
    page.BandTop = TitleBand;
    page.Label(0, 13, bold9, data.MapTitle);
    if (!data.Map.isNull())
        painter.drawImage(page.Rect(-8, 33, data.Map.width(), data.Map.height()), data.Map);

    // Summary band: conclusion, signature and print date.
    page.BandTop = TitleBand + DetailBand;
    page.Label(0, 0, bold9, Tr("IDS_RepConclusion"));
    QRectF box = page.Rect(0, 17, 640, 60);
    painter.setPen(QPen(Qt::black, page.ScaleY));
    painter.drawRect(box);
    painter.setPen(Qt::black);
    const double inset = 3;
    page.Text(inset, 17 + inset, 640 - 2 * inset, 60 - 2 * inset, Font(Verdana, 9),
              Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, data.Conclusion);
    page.Text(0, 90, 410, 20, bold9, Qt::AlignLeft | Qt::AlignTop, Tr("IDS_RepSign"));
    page.Text(346, 90, 120, 20, bold9, Qt::AlignLeft | Qt::AlignTop, Tr("IDS_RepPrintDate"));
    page.Text(472, 90, 163, 20, Font(Verdana, 9), Qt::AlignLeft | Qt::AlignTop, data.PrintDate);

    // Page footer, at the bottom of the printable area.
    page.BandTop = page.PageHeight() - FooterBand;
    page.Text(440, 0, 201, FooterBand, Font(Verdana, 8), Qt::AlignHCenter | Qt::AlignTop,
              QString::fromLatin1(ProtocolFooterAddress));
}

QPageLayout ProtocolPageLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(30, 10, 10, 10),
                       QPageLayout::Millimeter);
}

bool PrintProtocol(const TProtocolData& data, QPagedPaintDevice& device) {
    device.setPageLayout(ProtocolPageLayout());
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    PaintProtocol(data, painter);
    return painter.end();
}

bool WriteProtocolPdf(const TProtocolData& data, const QString& path, QString& error) {
    // Written beside path and renamed over it when whole: a failure leaves an earlier file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    bool written;
    {
        QPdfWriter writer(&file);
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("kesta-awp"));
        writer.setTitle(data.Title);
        written = PrintProtocol(data, writer);
    }
    if (!written) {
        file.cancelWriting();
        error = file.error() != QFileDevice::NoError ? file.errorString()
                                                     : QStringLiteral("the PDF file could not be written");
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}
