#pragma once
// The C-scan picture beside the result grid, 305 x 305 pixels, drawn by the same painter as the
// protocol and kestactl. It keeps the picture it last drew, which the protocol copies.
#include "CscanView.h"

#include <QImage>
#include <QWidget>

struct TResultRow;

class TCscanImage : public QWidget {
    Q_OBJECT
public:
    explicit TCscanImage(QWidget* parent = nullptr);

    // Loads the row's sizes, step and cells (image read separately when the row holds none) and
    // draws them; no row draws the empty picture.
    void ShowCurrentCscan(const TResultRow* row, const QByteArray& image);
    const QImage& Picture() const { return Drawn; }
    const TCscanView& View() const { return Cscan; }

signals:
    // The width and height captions Draw set, for CaptXLabel and CaptYLabel.
    void CaptionsChanged(const QString& width, const QString& height);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Redraw();

    TCscanView Cscan;
    QImage Drawn;
};
