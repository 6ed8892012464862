/*
 * Keeps a copy of one memory map and draws it as fixed-height rows that fill the widget, with a
 * legend beneath, and answers tooltip events with a description of the block under the pointer.
 * Painting, PointOf and TipAt each build a TMapGeometry from RowsArea, Rows and the map size, so
 * all three map addresses to points the same way. SetMap, Clear and Highlight only change state
 * and request a repaint; the drawing itself happens in paintEvent. With no map, or a map of size
 * zero, only a frame is drawn and no tooltip is given.
 */
#include "MemoryMapWidget.h"

#include "Format.h"
#include "MemoryMapPicture.h"
#include "Texts.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int BandHeight = 12;
constexpr int LegendGap = 6;

// Each kind names a text id; Unknown and any value not listed fall through to the unknown text.
const char* KindText(TMapKind kind) {
    switch (kind) {
    case TMapKind::Program:
        return "IDS_MapKindProgram";
    case TMapKind::Settings:
        return "IDS_MapKindSettings";
    case TMapKind::Archive:
        return "IDS_MapKindArchive";
    case TMapKind::FpgaImage:
        return "IDS_MapKindFpga";
    case TMapKind::System:
        return "IDS_MapKindSystem";
    case TMapKind::Unknown:
        break;
    }
    return "IDS_MapKindUnknown";
}

QString Number(int64_t n) {
    return QString::number(n);
}

} // namespace

TMemoryMapWidget::TMemoryMapWidget(QWidget* parent) : QWidget(parent) {
    setObjectName("MemoryMapView");
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void TMemoryMapWidget::SetMap(const TMemoryMap& map) {
    Shown = map;
    Present = true;
    update();
}

void TMemoryMapWidget::Clear() {
    Shown = TMemoryMap();
    Present = false;
    update();
}

void TMemoryMapWidget::Highlight(uint16_t programId, uint16_t version) {
    HighlightId = programId;
    HighlightVersion = version;
    update();
}

bool TMemoryMapWidget::Highlighted(const TMapRecord& r) const {
    // Program id 0 means no highlight, so a record whose id is 0 is never underlined.
    return HighlightId != 0 && r.ProgramId == HighlightId && r.Version == HighlightVersion;
}

int TMemoryMapWidget::Rows() const {
    // Rows of a fixed height in whatever the page gives the map; at least a few.
    int legend = fontMetrics().height() + LegendGap;
    // Example: with a 16-pixel font line the legend takes 22 pixels, and a 200-pixel widget gives
    // (200 - 22) / 14 = 12 rows; any height below 78 pixels still gets 4.
    return std::max(4, (height() - legend) / (BandHeight + 2));
}

QRect TMemoryMapWidget::RowsArea() const {
    return QRect(0, 0, width(), Rows() * (BandHeight + 2));
}

QPoint TMemoryMapWidget::PointOf(uint32_t address) const {
    return TMapGeometry{RowsArea(), Rows(), Shown.Size}.PointOf(address);
}

QSize TMemoryMapWidget::sizeHint() const {
    // The preferred height is eight rows plus the legend; the minimum below is four rows, matching
    // the floor in Rows.
    return QSize(600, 8 * (BandHeight + 2) + fontMetrics().height() + LegendGap);
}

QSize TMemoryMapWidget::minimumSizeHint() const {
    return QSize(200, 4 * (BandHeight + 2) + fontMetrics().height() + LegendGap);
}

void TMemoryMapWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QRect rows = RowsArea();
    if (!Present || Shown.Size == 0) {
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(rows.adjusted(0, 0, -1, -1));
        return;
    }
    PaintMemoryMap(p, Shown, TMapGeometry{rows, Rows(), Shown.Size},
                   [this](const TMapRecord& r) { return Highlighted(r); });
    p.setFont(font());
    // The legend begins half the gap below the last row, inside the space Rows leaves for it.
    PaintMapLegend(p, QRect(0, rows.bottom() + 1 + LegendGap / 2, width(), fontMetrics().height()));
}

QString TMemoryMapWidget::TipAt(QPoint point) const {
    if (!Present || Shown.Size == 0)
        return {};
    std::optional<uint32_t> address = TMapGeometry{RowsArea(), Rows(), Shown.Size}.AddressAt(point);
    if (!address)
        return {};
    const TMapRecord* r = Shown.RecordAt(*address);
    // Where no record lies, an address inside the chain is a gap with no tooltip; at or past
    // ChainEnd the tail is described by one of three texts chosen by Damaged, then DirtyTail, with
    // its start and its length, Size minus ChainEnd.
    if (!r) {
        if (*address < Shown.ChainEnd)
            return {};
        const char* what = Shown.Damaged ? "IDS_MapDamaged" : Shown.DirtyTail ? "IDS_MapDead" : "IDS_MapTail";
        return TrFormat("IDS_MapTailTip", {Tr(what), QString::fromStdString(FormatHex(Shown.ChainEnd)),
                                           Number(int64_t(Shown.Size) - Shown.ChainEnd)});
    }
    QString program = ProgramName ? ProgramName(*r) : QString();
    // With no ProgramName callback, or an empty name from it, the program is shown by its id and
    // version.
    if (program.isEmpty())
        program = TrFormat("IDS_MapProgramId",
                           {Number(r->ProgramId), QString::fromStdString(FormatVersion(r->Version))});
    return TrFormat("IDS_MapRecordTip", {program, Tr(KindText(Shown.KindAt(*r, *address))),
                                         QString::fromStdString(FormatHex(r->Address)), Number(r->Length),
                                         Tr(r->Live ? "IDS_MapStateLive" : "IDS_MapStateRemoved")});
}

bool TMemoryMapWidget::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        QString tip = TipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        // Tooltip events are always consumed here, so the base class adds no tooltip of its own;
        // an empty tip hides one already shown.
        return true;
    }
    return QWidget::event(e);
}
