#pragma once
// Memory 1 as a grid of rows on the device page: each record a block in the colour of what it
// holds, the legend below; the block under the pointer is described in a tooltip, and the records
// of the program chosen in the list are underlined.
#include "MemoryMap.h"

#include <QWidget>

#include <functional>

class TMemoryMapWidget : public QWidget {
    Q_OBJECT
public:
    explicit TMemoryMapWidget(QWidget* parent = nullptr);

    // What the tooltip calls a record's program.
    std::function<QString(const TMapRecord&)> ProgramName;

    void SetMap(const TMemoryMap& map);
    // Forgets the map: nothing is drawn but the frame (no detector, or the map could not be read).
    void Clear();
    const TMemoryMap& Map() const { return Shown; }
    bool HasMap() const { return Present; }
    // Underlines the records of this program and version; programId 0 underlines nothing.
    void Highlight(uint16_t programId, uint16_t version);
    bool Highlighted(const TMapRecord& record) const;
    // The tooltip at a point of the widget; empty where there is no block.
    QString TipAt(QPoint point) const;
    // Where an address is drawn (for tests and the review renders).
    QPoint PointOf(uint32_t address) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRect RowsArea() const;
    int Rows() const;

    TMemoryMap Shown;
    bool Present = false;
    uint16_t HighlightId = 0;
    uint16_t HighlightVersion = 0;
};
