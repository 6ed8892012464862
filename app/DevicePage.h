#pragma once
// The device page: the detector's programs with their tool bar, the space figures and the
// identity. It shows what the detector object holds; its handlers pick files or rows and run
// the core operations through the page context.
#include "PackageFolder.h"

#include <QWidget>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QToolBar;
class QToolButton;
class TMemoryMapWidget;
struct TMapRecord;
class TPageContext;
class TUpdateAllForm;

class TDevicePage : public QWidget {
    Q_OBJECT
public:
    explicit TDevicePage(TPageContext& context, QWidget* parent = nullptr);

    // Refills identity, program list and figures from the detector; enables what it allows.
    void ShowDetector();
    // The list and figures only; rebuild false keeps the rows and rewrites their texts.
    void ShowProgramStore(bool rebuild);
    void SetIcons(const QList<QPixmap>& images);

    void LoadProgToolButClick();
    void RemoveProgToolButClick();
    void UpdateFileManagerButClick();
    // The package folder: chosen from the Tools menu, looked at on attach, after every operation
    // and on demand.
    void PackageFolderMenuItemClick();
    void CheckUpdatesButClick();
    void UpdateAllButClick();
    // Compares the package folder with the detector's programs and shows how many updates it
    // offers. loud: a folder that cannot be read is told in a message box, not only on the page.
    void CheckUpdates(bool loud);

    QToolBar* ProgToolBar;
    QToolButton* LoadProgToolBut;
    QToolButton* RemoveProgToolBut;
    QToolButton* UpdateFileManagerBut;
    QTableWidget* ProgramListView;
    QGroupBox* ProgramsBox;
    QGroupBox* DeviceInfoBox;
    QLabel* ProgTotalLable;
    QLabel* ProgCapacityLabel;
    QLabel* ProgOccupSpaceLabel;
    QLabel* ProgFreeSpaceLabel;
    QProgressBar* ProgOccupSpaceGauge;
    QLabel* DeviceSNLabel;
    QLabel* ManufDateLabel;
    QLabel* LoaderVersionLabel;
    QLabel* FPGAVersionLabel;
    QWidget* UpdatesBar;
    QLabel* UpdatesLabel;
    QPushButton* CheckUpdatesBut;
    QPushButton* UpdateAllBut;
    TUpdateAllForm* UpdateAllForm;
    TPackageFolder PackageFolder;
    TFolderOffer Offer;
    QGroupBox* MemoryMapBox;
    TMemoryMapWidget* MemoryMapView;
    QLabel* DefragGainLabel;

protected:
    void changeEvent(QEvent* event) override;

private:
    void ApplyTexts();
    void FillProgramList(bool rebuild);
    void ShowIdentity();
    // Memory 1 read anew into the map, with what packing would win; cleared without a detector.
    void ShowMemoryMap();
    // The map underlines the records of the program chosen in the list.
    void HighlightSelectedProgram();
    QString MapProgramName(const TMapRecord& record) const;
    // Says why programs cannot be changed on this detector; true when they can.
    bool ProgramsUsable();
    // After a failed operation: what the detector holds now, unless a device notice is waiting
    // (the connection check that follows reads it anew).
    void ReloadAfterFailure();

    TPageContext& Ctx;
};
