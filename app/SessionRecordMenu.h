#pragma once
// Help -> "Record a session for a bug report…": picks a file, records every transfer to the
// detector into it until Stop, and shows in the status bar that a recording runs. In a replay
// (--replay) the status bar says so, and the replay's first mismatch is shown once the operation
// it stopped has ended.
#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QLabel;
class QToolButton;
class TDetector;
class TMainForm;

class TSessionRecordMenu : public QObject {
    Q_OBJECT
public:
    TSessionRecordMenu(TMainForm& form, TDetector& detector);

    // Starts recording to path; a message box says why when it cannot.
    bool Start(const QString& path, bool maskSerial = false);
    // Ends the recording; a message box says so when it could not be written to its end.
    void Stop();
    // Marks the window as replaying the recording in path.
    void ShowReplay(const QString& path);
    // Follows the detector's recording state: menu items, status mark, Stop button.
    void UpdateState();

    // Asks for the file; replaced in tests. An empty answer starts nothing.
    std::function<QString()> ChooseFile;

    QAction* RecordAction;
    QAction* StopAction;
    QLabel* StatusLabel;
    QToolButton* StopButton;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RecordClicked();
    void ApplyTexts();
    QString AskForFile();

    TMainForm& Form;
    TDetector& Detector;
    QString ReplayPath;
};
