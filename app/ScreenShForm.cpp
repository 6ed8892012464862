/*
 * Shows the detector's screen in a modal window and saves it to a file. ScreenShotButClick first
 * asks the detector through RunOperation whether it can send its screen. It then has FetchScreen
 * read the screen into ScreenBitmap, paint it onto Canvas and show Canvas in Image1, and only then
 * runs the dialog. Refresh repeats FetchScreen with the tool bar disabled. Save writes the last
 * picture as BMP or PNG and remembers the name for the next save dialog.
 */
#include "ScreenShForm.h"

#include "AppPaths.h"
#include "Detector.h"
#include "DeviceCommands.h"
#include "FileDialogs.h"
#include "Icons.h"
#include "PageContext.h"
#include "ScreenBmp.h"
#include "Texts.h"

#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The program tool bar's images: 3 is "Save", 4 is "Refresh".
constexpr int SaveImage = 3;
constexpr int RefreshImage = 4;

QImage ToQImage(const TScreenImage& image) {
    // The stride is three bytes per pixel, so a width of 320 gives 960 bytes per line. copy()
    // gives the QImage its own pixels, so it does not depend on image.Rgb afterwards.
    return QImage(image.Rgb.data(), image.Width, image.Height, image.Width * 3, QImage::Format_RGB888).copy();
}

bool IsPng(const QString& path) {
    return QFileInfo(path).suffix().compare("png", Qt::CaseInsensitive) == 0;
}

// In the format the file's extension names; a PNG that cannot be written whole is removed.
bool SaveScreenShot(const TScreenImage& image, const QString& path, std::string& error) {
    if (!IsPng(path))
        return SaveScreenBmp(image, QFile::encodeName(path).toStdString(), error);
    if (ToQImage(image).save(path, "PNG"))
        return true;
    error = "cannot write the file";
    QFile::remove(path);
    return false;
}

} // namespace

QString WithBmpExtension(const QString& path) {
    QString suffix = QFileInfo(path).suffix();
    // For example, "a.PNG" and "a.bmp" stay as they are, "shot" becomes "shot.bmp", and "a.jpg"
    // becomes "a.jpg.bmp".
    if (IsPng(path) || suffix.compare("bmp", Qt::CaseInsensitive) == 0)
        return path;
    return path + ".bmp";
}

TScreenShForm::TScreenShForm(TPageContext& context, QWidget* parent) : QDialog(parent), Ctx(context) {
    setObjectName("ScreenShForm");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName("ToolBar1");
    ToolBar->setIconSize(QSize(32, 32));
    auto addButton = [this](const char* name, const char* text, int image) {
        auto* b = new QToolButton(ToolBar);
        b->setObjectName(name);
        b->setText(text);
        b->setAutoRaise(true);
        b->setIconSize(QSize(32, 32));
        b->setIcon(ToolIcon(BuildImageList({ProgramImageNames[image]})[0]));
        ToolBar->addWidget(b);
        return b;
    };
    SaveScreenShotBut = addButton("SaveScreenShotBut", "Save", SaveImage);
    RefreshScreenShotBut = addButton("RefreshScreenShotBut", "Refresh", RefreshImage);
    connect(SaveScreenShotBut, &QToolButton::clicked, this, &TScreenShForm::SaveScreenShotButClick);
    connect(RefreshScreenShotBut, &QToolButton::clicked, this, &TScreenShForm::RefreshScreenShotButClick);
    // Nothing to save before the first picture.
    SaveScreenShotBut->setEnabled(false);

    // Canvas stays black until the first picture is read.
    Canvas = QImage(ImageWidth, ImageHeight, QImage::Format_RGB888);
    Canvas.fill(Qt::black);
    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setFixedSize(ImageWidth, ImageHeight);
    Image1->setPixmap(QPixmap::fromImage(Canvas));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(Image1);
    // The fixed size constraint makes the window exactly as large as the tool bar plus the 320 ×
    // 240 picture.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    ApplyTexts();
}

void TScreenShForm::ApplyTexts() {
    setWindowTitle(Tr("IDS_ScreenShotTitle"));
    SaveScreenShotBut->setToolTip(Tr("IDS_SaveScreenShot"));
    RefreshScreenShotBut->setToolTip(Tr("IDS_UpdateScreenShot"));
}

void TScreenShForm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        ApplyTexts();
    QDialog::changeEvent(event);
}

void TScreenShForm::ScreenShotButClick() {
    bool supported = false;
    // When RunOperation reports failure, the window is not shown at all.
    if (!Ctx.RunOperation([&] { supported = QueryScreenShotsSupported(Ctx.Detector.Usb); }))
        return;
    if (!supported) {
        Ctx.Prompter.ShowError(TMessage("IDS_ScreenShotsIsNotSupported"));
        return;
    }
    // Texts are refreshed before each showing.
    ApplyTexts();
    // Refresh is enabled only while a detector is present at the moment the window opens.
    RefreshScreenShotBut->setEnabled(Ctx.Detector.Present());
    // A detector that cannot send its screen now gets its error shown, not a stale picture.
    if (FetchScreen())
        exec();
}

bool TScreenShForm::FetchScreen() {
    TScreenImage image;
    if (!Ctx.RunOperation([&] { image = ReadScreen(Ctx.Detector.Usb); }))
        return false;
    // The new picture replaces the old one only after a successful read. Save becomes enabled from
    // then on.
    ScreenBitmap = std::move(image);
    QPainter painter(&Canvas);
    painter.drawImage(0, 0, ToQImage(ScreenBitmap));
    painter.end();
    Image1->setPixmap(QPixmap::fromImage(Canvas));
    SaveScreenShotBut->setEnabled(true);
    return true;
}

void TScreenShForm::RefreshScreenShotButClick() {
    // The whole tool bar is disabled while the read runs, so neither Save nor Refresh can be
    // pressed.
    ToolBar->setEnabled(false);
    FetchScreen();
    ToolBar->setEnabled(true);
}

void TScreenShForm::SaveScreenShotButClick() {
    // Without a picture there is nothing to write.
    if (ScreenBitmap.Empty())
        return;
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The title reads the same in both languages.
    PrepareFileDialog("Сохранение скриншота", Ctx.ProgramDir, "(*.bmp)|*.bmp", {}, Ctx.LastScreenShotName,
                      dialog);
    if (!Ctx.ExecFileDialog(dialog) || dialog.selectedFiles().isEmpty())
        return;
    // The first chosen file is used, with ".bmp" added when its extension is neither bmp nor png.
    QString path = WithBmpExtension(dialog.selectedFiles().first());
    std::string error;
    if (!SaveScreenShot(ScreenBitmap, path, error)) {
        Ctx.Prompter.ShowError(TMessage("IDS_ScreenShotSaveError", {path.toStdString()}, error));
        return;
    }
    // The name is stored relative to the program folder, and only after a successful write, so a
    // failed save keeps the previous default.
    Ctx.LastScreenShotName = ToProgramRelative(path, Ctx.ProgramDir);
}

void TScreenShForm::DeviceChange() {
    // A bus scan only: the main window's connection check does the rest, and nothing else here
    // changes with the detector.
    if (isVisible())
        RefreshScreenShotBut->setEnabled(Ctx.Detector.Usb.IsDevicePresent());
}
