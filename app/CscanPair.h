#pragma once
// Two C-scans side by side at one scale, for comparing a part with itself inspected another time:
// the larger part fills its half and the other is drawn at the same millimetres per pixel, so
// sizes and flaws compare by eye. Each side has its caption above, rulers and the key.
#include "CscanPlot.h"
#include "CscanView.h"

#include <QString>
#include <QWidget>

struct TResultRow;

class TCscanPair : public QWidget {
    Q_OBJECT
public:
    explicit TCscanPair(QWidget* parent = nullptr);

    // side 0 is the left, 1 the right. A null row leaves the side empty; the row's image is used
    // when it holds one, else image.
    void Show(int side, const TResultRow* row, const QByteArray& image, const QString& caption);
    // Both plots as laid out for the widget's size; a side without cells has an empty map.
    TCscanPlot Plot(int side) const;
    const QString& Caption(int side) const { return Captions[side]; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect Half(int side) const;
    TCscanPlot Placed(int side, double pixelsPerMm) const;

    TCscanView Views[2];
    bool Shown[2] = {false, false};
    QString Captions[2];
};
