#include "CscanImage.h"

#include "ResultsTable.h"

#include <QEvent>
#include <QPainter>

TCscanImage::TCscanImage(QWidget* parent) : QWidget(parent) {
    setObjectName("CscanImage");
    setFixedSize(TCscanView::PictureSize, TCscanView::PictureSize);
    Cscan.Load(0, 0, 0, {});
    Drawn = QImage(TCscanView::PictureSize, TCscanView::PictureSize, QImage::Format_RGB32);
    Redraw();
}

void TCscanImage::ShowCurrentCscan(const TResultRow* row, const QByteArray& image) {
    if (row)
        Cscan.Load(row->Width, row->Height, row->Step, row->Image.isEmpty() ? image : row->Image);
    else
        Cscan.Load(0, 0, 0, {});
    Redraw();
}

void TCscanImage::Redraw() {
    Cscan.Draw(Drawn);
    update();
    emit CaptionsChanged(Cscan.CaptX(), Cscan.CaptY());
}

void TCscanImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, Drawn);
}

void TCscanImage::changeEvent(QEvent* event) {
    // The captions carry the unit of the active language.
    if (event->type() == QEvent::LanguageChange)
        Redraw();
    QWidget::changeEvent(event);
}
