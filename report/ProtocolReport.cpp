#include "ProtocolReport.h"

#include "AppPaths.h"
#include "CscanView.h"
#include "LabSettings.h"
#include "ResultsTable.h"
#include "Texts.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QLocale>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace {

// The layout is given in pixels of a 96 dpi screen; fonts in points.
constexpr double LayoutDpi = 96.0;
constexpr double TitleBand = 196, DetailBand = 563, SummaryBand = 120, FooterBand = 27, BandWidth = 643;
// The conclusion box and what the type may shrink to before the text is cut.
constexpr double BoxWidth = 640, BoxHeight = 60, BoxInset = 3, ConclusionPoints = 9, SmallestPoints = 6;
// The logo in the footer: the band's height less a pixel above and below, and at most this wide.
constexpr double LogoWidth = 120;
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
    // A line shortened to fit: drawn right-aligned at right when alignRight.
    void FittedLine(double left, double top, double right, QFont font, const QString& text, bool alignRight) {
        const double room = (right - left) * ScaleX;
        QFontMetricsF m(font, P.device());
        if (!alignRight || m.horizontalAdvance(text) > room) {
            ValueLabel(left, top, right, font, text);
            return;
        }
        Label(right - m.horizontalAdvance(text) / ScaleX, top, font, text);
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
    d.Conclusion = row.ConclusionText.isNull() ? row.Conclusion : row.ConclusionText;
    if (!row.ConclusionBy.isEmpty()) {
        const QDateTime at = TResultsTable::StoredTime(row.ConclusionAt);
        d.ConclusionBy = TrFormat("IDS_RepConclusionBy",
                                  {row.ConclusionBy, at.isValid() ? FormatPrintDate(at) : row.ConclusionAt});
    }
    d.PrintDate = FormatPrintDate(printed);
    return d;
}

QString InspectorLine(const TInspector& inspector) {
    QStringList parts;
    for (const QString& part : {inspector.Name.trimmed(), inspector.Qualification.trimmed()})
        if (!part.isEmpty())
            parts << part;
    return parts.join(QStringLiteral(", "));
}

TMessage ApplyLaboratory(TProtocolData& data, const TLaboratory& lab, const TInspector& inspector,
                         const QString& programDir) {
    data.Organisation = lab.Organisation.trimmed();
    data.Address = lab.Address.trimmed();
    data.Logo = QImage();
    const QString line = InspectorLine(inspector);
    data.Inspector = line.isEmpty() ? QString() : TrFormat("IDS_RepInspector", {line});
    if (lab.Logo.trimmed().isEmpty())
        return {};
    const QString path = ResolveProgramPath(lab.Logo.trimmed(), programDir);
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QImage logo = reader.read();
    if (logo.isNull())
        return TMessage("IDS_LogoUnreadable", {QFileInfo(path).absoluteFilePath().toStdString()},
                        reader.errorString().toStdString());
    data.Logo = logo;
    return {};
}

TMessage ApplyLaboratory(TProtocolData& data, const QSettings& settings, const QString& programDir) {
    const QString login = OsUserName();
    return ApplyLaboratory(data, ReadLaboratory(settings), ReadInspector(settings, login), programDir);
}

TConclusionFit FitConclusion(const QString& text, double growRoom, const QPaintDevice* device) {
    const double scaleX = device->logicalDpiX() / LayoutDpi, scaleY = device->logicalDpiY() / LayoutDpi;
    const QRectF width(0, 0, (BoxWidth - 2 * BoxInset) * scaleX, 1e9);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    auto needed = [&](double points, const QString& t) {
        QFont font = Font(Verdana, 9);
        font.setPointSizeF(points);
        return QFontMetricsF(font, device).boundingRect(width, flags, t).height() / scaleY + 2 * BoxInset;
    };
    const double tallest = BoxHeight + std::max(0.0, growRoom);
    TConclusionFit fit;
    fit.Text = text;
    for (double points = ConclusionPoints; points >= SmallestPoints; points -= 0.5) {
        const double height = needed(points, text);
        if (height <= tallest) {
            fit.Points = points;
            fit.BoxHeight = std::max(BoxHeight, std::ceil(height));
            return fit;
        }
    }
    // Past the smallest type: as much as the tallest box holds, and an ellipsis for the rest.
    fit.Points = SmallestPoints;
    fit.BoxHeight = tallest;
    fit.Cut = true;
    qsizetype low = 0, high = text.size();
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (needed(SmallestPoints, text.left(mid) + u'…') <= tallest)
            low = mid;
        else
            high = mid - 1;
    }
    fit.Text = text.left(low) + u'…';
    return fit;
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

    // Summary band: conclusion, who saved it, signature, inspector and print date. The box grows
    // into the room the page has below the band when the text needs it, and what follows moves
    // down with it.
    page.BandTop = TitleBand + DetailBand;
    const double room = page.PageHeight() - FooterBand - page.BandTop - SummaryBand;
    const TConclusionFit fit = FitConclusion(data.Conclusion, room, painter.device());
    const double grown = fit.BoxHeight - BoxHeight;
    page.Label(0, 0, bold9, Tr("IDS_RepConclusion"));
    QRectF box = page.Rect(0, 17, BoxWidth, fit.BoxHeight);
    painter.setPen(QPen(Qt::black, page.ScaleY));
    painter.drawRect(box);
    painter.setPen(Qt::black);
    QFont conclusion = Font(Verdana, 9);
    conclusion.setPointSizeF(fit.Points);
    page.Text(BoxInset, 17 + BoxInset, BoxWidth - 2 * BoxInset, fit.BoxHeight - 2 * BoxInset, conclusion,
              Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, fit.Text);
    if (!data.ConclusionBy.isEmpty())
        page.FittedLine(0, 17 + fit.BoxHeight + 1, BoxWidth, Font(Verdana, 7), data.ConclusionBy, true);
    page.Text(0, 90 + grown, 410, 20, bold9, Qt::AlignLeft | Qt::AlignTop, Tr("IDS_RepSign"));
    page.Text(346, 90 + grown, 120, 20, bold9, Qt::AlignLeft | Qt::AlignTop, Tr("IDS_RepPrintDate"));
    page.Text(472, 90 + grown, 163, 20, Font(Verdana, 9), Qt::AlignLeft | Qt::AlignTop, data.PrintDate);
    if (!data.Inspector.isEmpty())
        page.FittedLine(0, 106 + grown, 340, Font(Verdana, 8), data.Inspector, false);

    // Page footer, at the bottom of the printable area: the laboratory, or nothing.
    page.BandTop = page.PageHeight() - FooterBand;
    double textLeft = 0;
    if (!data.Logo.isNull()) {
        QSizeF logo = QSizeF(data.Logo.size()).scaled(LogoWidth, FooterBand - 2, Qt::KeepAspectRatio);
        painter.drawImage(page.Rect(0, 1, logo.width(), logo.height()), data.Logo);
        textLeft = logo.width() + 6;
    }
    double line = 0;
    if (!data.Organisation.isEmpty()) {
        page.FittedLine(textLeft, line, BoxWidth, Font(Verdana, 8, true), data.Organisation, false);
        line += 13;
    }
    if (!data.Address.isEmpty())
        page.FittedLine(textLeft, line, BoxWidth, Font(Verdana, 8), data.Address, false);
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
