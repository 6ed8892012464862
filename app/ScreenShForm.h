#pragma once
// The screenshot window: the detector's display copied to the PC, with refresh and save. It is
// created once and shown modally from the main window's screenshot button; the picture stays
// between showings. Refresh is offered while a detector is on the bus.
#include "Screen.h"

#include <QDialog>
#include <QImage>

class QLabel;
class QToolBar;
class QToolButton;
class TPageContext;

class TScreenShForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int ImageWidth = 320;
    static constexpr int ImageHeight = 240;

    explicit TScreenShForm(TPageContext& context, QWidget* parent = nullptr);

    // The main window's screenshot button: asks the detector whether it can send its screen,
    // then shows this window modally with a fresh picture, or says the file manager is too old.
    void ScreenShotButClick();
    // Reads the screen into ScreenBitmap and draws it at Image1's top-left corner, uncut up to
    // 320 x 240. False when the read failed: the error was shown and the last picture stays.
    bool FetchScreen();
    void RefreshScreenShotButClick();
    void SaveScreenShotButClick();
    // A device arrived or left.
    void DeviceChange();

    // The last picture read, as the device showed it.
    TScreenImage ScreenBitmap;
    QToolBar* ToolBar;
    QToolButton* SaveScreenShotBut;
    QToolButton* RefreshScreenShotBut;
    QLabel* Image1;

protected:
    void changeEvent(QEvent* event) override;

private:
    void ApplyTexts();

    TPageContext& Ctx;
    // What Image1 shows: a smaller picture leaves the rest of the area as it was.
    QImage Canvas;
};

// The file a chosen name is saved to: a name ending in ".bmp" or ".png" (any case) as it is, in
// that format; any other name, one without an extension included, gets ".bmp" added, so the bytes
// written are always those the extension names.
QString WithBmpExtension(const QString& path);
