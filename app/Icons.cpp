/*
 * Draws every toolbar and list icon in code instead of loading image files. DrawIcon maps a name
 * to one of the drawing helpers below. Each helper paints on a 32-unit grid that the painter
 * scales to the requested size. A name ending in a disabled suffix is drawn as its base name and
 * then greyed. BuildImageList draws a whole name list at the screen's pixel ratio. The name lists
 * above pair normal and disabled pictures by position, and ToolIcon and IndicatorIcon wrap pixmaps
 * into normal and disabled looks. DrawDetectorPicture paints a device picture in proportions of
 * any width and height.
 */
#include "Icons.h"

#include <QGuiApplication>
#include <QLinearGradient>

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

// Seven names, matched by position with the disabled list below. The second entry is a red lamp
// here and a green lamp there; Help keeps the same picture in both lists.
const QStringList MainToolImageNames = {"red_button", "red_button", "SincArcs", "preview_32",
                                        "printer_32", "ScreenShot", "Help"};
const QStringList MainToolDisabledImageNames = {
    "red_button",    "green_button", "SincArcsPassive", "preview_32Passive", "printer_32Passive",
    "ScreenShotDis", "Help"};
// Five names, matched by position with ProgDisImageNames. add_database, UpdateFileManager and Save
// keep their normal picture in the disabled list.
const QStringList ProgramImageNames = {"add_database", "delete_database", "UpdateFileManager", "Save",
                                       "Refresh"};
const QStringList ProgDisImageNames = {"add_database", "delete_database_dis", "UpdateFileManager", "Save",
                                       "RefreshDis"};

namespace {

// Icons are drawn on a 32-unit grid and scaled to the requested size.
void Lamp(QPainter& p, QColor colour) {
    // The highlight sits above and left of the disc's centre at (16, 16). The gradient runs from a
    // light tint, through the colour itself at 0.6, to a dark shade at the rim.
    QRadialGradient g(QPointF(12, 11), 16);
    g.setColorAt(0, colour.lighter(170));
    g.setColorAt(0.6, colour);
    g.setColorAt(1, colour.darker(160));
    p.setPen(QPen(colour.darker(200), 1.2));
    p.setBrush(g);
    p.drawEllipse(QRectF(4, 4, 24, 24));
}

void Arrow(QPainter& p, QPointF tip, qreal angle, QColor colour) {
    // The head is built pointing along +x from its tip and then rotated by angle degrees. With y
    // growing downward, 0 points right, 90 down and -90 up. save and restore keep the translation
    // and rotation away from later drawing.
    p.save();
    p.translate(tip);
    p.rotate(angle);
    QPainterPath head;
    head.moveTo(0, 0);
    head.lineTo(-6, -4);
    head.lineTo(-6, 4);
    head.closeSubpath();
    p.fillPath(head, colour);
    p.restore();
}

void Sync(QPainter& p) {
    QColor c(0x1F, 0x7A, 0xC9);
    p.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Arc angles are in sixteenths of a degree. Two 150° arcs starting at 30° and 210° leave two
    // 30° gaps, where the arrow heads sit.
    p.drawArc(QRectF(6, 6, 20, 20), 30 * 16, 150 * 16);
    p.drawArc(QRectF(6, 6, 20, 20), 210 * 16, 150 * 16);
    Arrow(p, QPointF(7.5, 21), 110, c);
    Arrow(p, QPointF(24.5, 11), -70, c);
}

void Page(QPainter& p) {
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5, 3, 18, 24));
    p.setPen(QPen(QColor(150, 150, 150), 1));
    // Four text lines, at y 8, 12, 16 and 20.
    for (int y = 8; y <= 22; y += 4)
        p.drawLine(QPointF(8, y), QPointF(20, y));
}

void Preview(QPainter& p) {
    Page(p);
    p.setPen(QPen(QColor(60, 60, 60), 3, Qt::SolidLine, Qt::RoundCap));
    // The handle is drawn before the lens, so the lens covers its inner end.
    p.drawLine(QPointF(23, 23), QPointF(29, 29));
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.setBrush(QColor(180, 220, 255, 200));
    p.drawEllipse(QRectF(13, 13, 12, 12));
}

void Printer(QPainter& p) {
    p.setPen(QPen(QColor(70, 70, 70), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9, 3, 14, 10));
    QLinearGradient g(0, 12, 0, 24);
    g.setColorAt(0, QColor(200, 200, 200));
    g.setColorAt(1, QColor(120, 120, 120));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(3, 12, 26, 12), 2, 2);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8, 20, 16, 9));
    p.setBrush(QColor(60, 200, 60));
    p.drawEllipse(QRectF(24, 15, 3, 3));
}

void Camera(QPainter& p) {
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(QColor(70, 80, 95));
    p.drawRoundedRect(QRectF(3, 9, 26, 18), 3, 3);
    p.drawRect(QRectF(11, 5, 10, 5));
    p.setBrush(QColor(30, 30, 30));
    p.drawEllipse(QRectF(10, 12, 12, 12));
    p.setBrush(QColor(90, 160, 230));
    p.drawEllipse(QRectF(13, 15, 6, 6));
    p.setBrush(QColor(255, 210, 60));
    p.drawRect(QRectF(23, 11, 4, 3));
}

void HelpMark(QPainter& p) {
    Lamp(p, QColor(0x2A, 0x6F, 0xD6));
    QFont f("DejaVu Sans");
    f.setPixelSize(19);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(4, 4, 24, 24), Qt::AlignCenter, "?");
}

void Cylinder(QPainter& p) {
    QLinearGradient g(4, 0, 22, 0);
    g.setColorAt(0, QColor(150, 170, 190));
    g.setColorAt(0.5, QColor(225, 235, 245));
    g.setColorAt(1, QColor(120, 140, 160));
    p.setPen(QPen(QColor(70, 85, 100), 1));
    p.setBrush(g);
    QPainterPath body;
    body.moveTo(4, 7);
    body.lineTo(4, 24);
    // Starting at 180° and sweeping 180° counter-clockwise passes through 270°, the bottom on
    // screen, so this traces the rounded lower rim. The lid ellipse is drawn after the body so it
    // sits on top.
    body.arcTo(QRectF(4, 20, 18, 8), 180, 180);
    body.lineTo(22, 7);
    body.closeSubpath();
    p.drawPath(body);
    p.drawEllipse(QRectF(4, 3, 18, 8));
}

void Badge(QPainter& p, QColor colour, bool plus) {
    p.setPen(QPen(colour.darker(150), 1));
    p.setBrush(colour);
    // The badge fills the lower-right corner of the grid, from 16 to 30, and holds a plus for
    // adding or a cross otherwise.
    p.drawEllipse(QRectF(16, 16, 14, 14));
    p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
    if (plus) {
        p.drawLine(QPointF(23, 19), QPointF(23, 27));
        p.drawLine(QPointF(19, 23), QPointF(27, 23));
    } else {
        p.drawLine(QPointF(20, 20), QPointF(26, 26));
        p.drawLine(QPointF(26, 20), QPointF(20, 26));
    }
}

void Chip(QPainter& p) {
    p.setPen(QPen(QColor(50, 50, 50), 1));
    p.setBrush(QColor(60, 65, 75));
    p.drawRect(QRectF(6, 10, 20, 18));
    p.setPen(QPen(QColor(180, 180, 180), 1.5));
    // Four pins along both the top and the bottom edge, at x 9, 13, 17 and 21.
    for (int x = 9; x <= 23; x += 4) {
        p.drawLine(QPointF(x, 28), QPointF(x, 31));
        p.drawLine(QPointF(x, 7), QPointF(x, 10));
    }
    QColor green(40, 170, 60);
    p.setPen(QPen(green, 3, Qt::SolidLine, Qt::RoundCap));
    // The shaft ends at y 4 and the head's tip sits at y 1, so the arrow leaves the chip upward.
    p.drawLine(QPointF(16, 25), QPointF(16, 4));
    Arrow(p, QPointF(16, 1), -90, green);
}

void Floppy(QPainter& p) {
    p.setPen(QPen(QColor(20, 40, 90), 1));
    p.setBrush(QColor(40, 80, 170));
    p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
    p.setBrush(QColor(230, 230, 230));
    p.drawRect(QRectF(9, 4, 14, 9));
    p.setBrush(QColor(40, 80, 170));
    p.drawRect(QRectF(18, 6, 3, 5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8, 17, 16, 11));
}

void Refresh(QPainter& p) {
    QColor c(30, 150, 60);
    p.setPen(QPen(c, 3.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // A 280° arc starting at 60° leaves an 80° gap at the top right, where the arrow head sits.
    p.drawArc(QRectF(6, 6, 20, 20), 60 * 16, 280 * 16);
    Arrow(p, QPointF(23, 7), 20, c);
}

void WriteToDevice(QPainter& p) {
    p.setPen(QPen(QColor(50, 50, 50), 1));
    p.setBrush(QColor(60, 65, 75));
    p.drawRect(QRectF(6, 16, 20, 13));
    QColor c(220, 120, 20);
    p.setPen(QPen(c, 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 3), QPointF(16, 11));
    Arrow(p, QPointF(16, 15), 90, c);
}

// A page with a turned-down corner and a red "PDF" band.
void PdfPage(QPainter& p) {
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    QPainterPath page;
    page.moveTo(6, 2);
    page.lineTo(20, 2);
    page.lineTo(27, 9);
    page.lineTo(27, 30);
    page.lineTo(6, 30);
    page.closeSubpath();
    p.drawPath(page);
    p.setBrush(QColor(220, 220, 220));
    p.drawPolygon(QPolygonF({QPointF(20, 2), QPointF(20, 9), QPointF(27, 9)}));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 30, 30));
    p.drawRect(QRectF(2, 14, 24, 11));
    QFont f("DejaVu Sans");
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(2, 14, 24, 11), Qt::AlignCenter, "PDF");
}

// Greyed look for the disabled image lists.
QPixmap Passive(const QPixmap& source) {
    QImage img = source.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // qGray ranges from 0 to 255, so each pixel becomes a grey between 140 and 225,
            // keeping three quarters of its alpha. An opaque white pixel becomes (225, 225, 225,
            // 191).
            int grey = 140 + qGray(line[x]) / 3;
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) * 3 / 4);
        }
    }
    return QPixmap::fromImage(img);
}

} // namespace

QPixmap DrawIcon(const QString& name, int size) {
    // These cover the disabled spellings used in the name lists: "preview_32Passive" is drawn as
    // "preview_32" and then greyed, and "delete_database_dis" as "delete_database".
    static const QStringList passiveSuffixes = {"Passive", "_dis", "Dis"};
    for (const QString& suffix : passiveSuffixes)
        if (name.endsWith(suffix))
            return Passive(DrawIcon(name.left(name.size() - suffix.size()), size));

    QPixmap pix(size, size);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    // Every helper draws in 32-unit coordinates; for size 48, the scale of 1.5 maps them onto the
    // pixmap.
    p.scale(size / 32.0, size / 32.0);
    // A name not listed here returns a fully transparent pixmap.
    if (name == "red_button")
        Lamp(p, QColor(0xD0, 0x20, 0x20));
    else if (name == "green_button")
        Lamp(p, QColor(0x20, 0xB0, 0x30));
    else if (name == "SincArcs")
        Sync(p);
    else if (name == "preview_32")
        Preview(p);
    else if (name == "printer_32")
        Printer(p);
    else if (name == "ScreenShot")
        Camera(p);
    else if (name == "Help")
        HelpMark(p);
    else if (name == "add_database" || name == "delete_database") {
        Cylinder(p);
        // A green plus for adding and a red cross for deleting, both on the same cylinder.
        Badge(p, name == "add_database" ? QColor(30, 150, 50) : QColor(200, 40, 40), name == "add_database");
    } else if (name == "UpdateFileManager")
        Chip(p);
    else if (name == "Save")
        Floppy(p);
    else if (name == "Refresh")
        Refresh(p);
    else if (name == "WriteToDevice")
        WriteToDevice(p);
    else if (name == "ExportPdf")
        PdfPage(p);
    return pix;
}

QList<QPixmap> BuildImageList(const QStringList& names) {
    // Drawn for the screen's pixel density, so the icons stay sharp on high-resolution displays.
    qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QList<QPixmap> list;
    list.reserve(names.size());
    for (const QString& n : names) {
        QPixmap pix = DrawIcon(n, qRound(32 * ratio));
        pix.setDevicePixelRatio(ratio);
        list << pix;
    }
    return list;
}

namespace {

QIcon TwoLooks(const QPixmap& normal, const QPixmap& disabled) {
    QIcon icon;
    icon.addPixmap(normal, QIcon::Normal);
    icon.addPixmap(disabled, QIcon::Disabled);
    return icon;
}

} // namespace

QIcon ToolIcon(const QPixmap& normal) {
    // The disabled look is the normal picture greyed by Passive.
    return TwoLooks(normal, Passive(normal));
}

QIcon IndicatorIcon(const QPixmap& lamp) {
    // The lamp keeps its colour when disabled, so an indicator still shows its state while its
    // button cannot be pressed.
    return TwoLooks(lamp, lamp);
}

QPixmap DrawDetectorPicture(int width, int height) {
    QPixmap pix(width, height);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    qreal w = width, h = height;
    // Body with a screen, a keypad and a probe cable.
    QRectF body(w * 0.06, h * 0.06, w * 0.6, h * 0.88);
    QLinearGradient g(body.topLeft(), body.bottomRight());
    g.setColorAt(0, QColor(255, 190, 60));
    g.setColorAt(1, QColor(210, 120, 20));
    p.setPen(QPen(QColor(120, 70, 10), 1));
    p.setBrush(g);
    p.drawRoundedRect(body, w * 0.06, w * 0.06);
    QRectF screen(body.left() + body.width() * 0.12, body.top() + body.height() * 0.1, body.width() * 0.76,
                  body.height() * 0.45);
    p.setBrush(QColor(20, 40, 30));
    p.drawRect(screen);
    p.setPen(QPen(QColor(90, 255, 120), std::max(1.0, h / 40)));
    QPainterPath trace;
    for (int i = 0; i <= 20; ++i) {
        qreal x = screen.left() + screen.width() * i / 20.0;
        // 21 points span the screen. Indices 3, 10 and 17 swing the full 30% of the screen height
        // and the others only 40% of that, which gives the trace its spikes.
        qreal y = screen.center().y() + screen.height() * 0.3 * std::sin(i * 0.9) * (i % 7 == 3 ? 1.0 : 0.4);
        i == 0 ? trace.moveTo(x, y) : trace.lineTo(x, y);
    }
    p.drawPath(trace);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 50, 30));
    // A keypad of two rows of three keys, placed and sized as fractions of the body's width and
    // height.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            p.drawEllipse(QRectF(body.left() + body.width() * (0.18 + 0.26 * c),
                                 body.top() + body.height() * (0.66 + 0.15 * r), body.width() * 0.13,
                                 body.width() * 0.13));
    // The cable's pen is a thirtieth of the width, but never thinner than 1.5.
    p.setPen(QPen(QColor(60, 60, 60), std::max(1.5, w / 30)));
    p.setBrush(Qt::NoBrush);
    QPainterPath cable;
    cable.moveTo(body.right(), body.top() + body.height() * 0.3);
    cable.cubicTo(w * 0.95, h * 0.2, w * 0.75, h * 0.9, w * 0.9, h * 0.85);
    p.drawPath(cable);
    p.setBrush(QColor(40, 40, 40));
    p.drawRoundedRect(QRectF(w * 0.84, h * 0.78, w * 0.13, h * 0.16), 2, 2);
    return pix;
}
