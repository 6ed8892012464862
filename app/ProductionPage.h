#pragma once
// The production page (factory mode): the detector's identity writes, the system software and
// memory groups, and the developer panel. It speaks Russian only: it is used on the factory floor.
#include <QWidget>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class TPageContext;
struct TDeviceInfo;

class TProductionPage : public QWidget {
    Q_OBJECT
public:
    explicit TProductionPage(TPageContext& context, QWidget* parent = nullptr);

    // Fills the identity edits from the detector and enables the writes it allows.
    void ShowDetector();
    void SetDeveloperPanelShown(bool shown);
    bool DeveloperPanelShown() const;

    void UpdateSNButClick();
    void UpdateManufDateButClick();
    void UpdateHWButClick();
    void DefragTestButClick();
    void SelectImageDirButClick();
    void LoadFlashImageClick();
    void ExtractLdrButClick();
    void CreateSystemButClick();
    void SinkFPGAFileButClick();
    void SinkLoaderButClick();
    // Offered when the detector holds no FPGA image: the file is chosen, then written as the
    // developer panel's button writes it.
    void WriteMissingFpgaButClick();
    // The last rows of the production log, newest first.
    void ShowProductionLog();
    static constexpr int LogRowsShown = 20;

    QLineEdit* DeviceSNEdit;
    QLineEdit* DayEdit;
    QLineEdit* MonthEdit;
    QLineEdit* YearEdit;
    QLineEdit* HWVersionEdit;
    QToolButton* UpdateSNBut;
    QToolButton* UpdateManufDateBut;
    QToolButton* UpdateHWBut;
    QPushButton* DefragTestBut;
    QLineEdit* ImageDirEdit;
    QPushButton* SelectImageDirBut;
    QPushButton* LoadFlashImage;
    QGroupBox* DeveloperPanel;
    QLineEdit* PackageFileEdit;
    QPushButton* CreateSystemBut;
    // Shown when a factory write on this detector was cut off: the button runs it again.
    QLabel* RepeatLabel;
    QLineEdit* FPGAFileEdit;
    QLineEdit* FPGAVersionEdit;
    QPushButton* SinkFPGAFileBut;
    QLineEdit* ProgIDEdit;
    QLineEdit* SinkFileEdit;
    QPushButton* SinkLoaderBut;
    QPushButton* ExtractLdrBut;
    QGroupBox* FpgaMissingGroup;
    QPushButton* WriteMissingFpgaBut;
    QTableWidget* ProductionLogGrid;

private:
    QGroupBox* BuildDeviceGroup();
    QGroupBox* BuildSystemGroup();
    QGroupBox* BuildMemoryGroup();
    QGroupBox* BuildDeveloperPanel();
    QGroupBox* BuildFpgaMissingGroup();
    QGroupBox* BuildLogGroup();
    // Parses an edit's text as a decimal integer in [min, max]; tells the user and returns false otherwise.
    bool EditNumber(QLineEdit* edit, int64_t min, int64_t max, int64_t& value);
    void WriteIdentity(const std::function<void(TDeviceInfo&)>& change);
    // A "..." button: the file chosen from where the edit points goes into the edit.
    QPushButton* ChooserButton(QWidget* parent, const char* name, QLineEdit* edit, const QString& title,
                               const QString& filter);

    TPageContext& Ctx;
};
