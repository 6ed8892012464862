// Help -> "Record a session for a bug report…" and the window on a replayed session.
#include "MessageBoxes.h"
#include "SessionFile.h"
#include "SessionRecordMenu.h"
#include "SessionReplay.h"
#include "Station.h"
#include "Texts.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Recording starts from the Help menu, is marked in the status bar by a label naming the file and
// a Stop button, and ends with Stop.
TEST(SessionRecordMenu, RecordsFromTheMenuUntilStopWithAMarkInTheStatusBar) {
    TStation st("demo");
    st.Start();
    TSessionRecordMenu& menu = *st.Ws->RecordMenu;
    EXPECT_TRUE(st.Form().HelpMenu->actions().contains(menu.RecordAction));
    EXPECT_FALSE(menu.StatusLabel->isVisibleTo(&st.Form()));
    QString path = st.Root.filePath("bug.session");
    int asked = 0;
    // Replaces the file dialog: the first call returns an empty name (a cancel), every later call
    // returns path.
    menu.ChooseFile = [&] {
        ++asked;
        return asked == 1 ? QString() : path;
    };
    // Cancelled: nothing starts.
    menu.RecordAction->trigger();
    EXPECT_FALSE(st.Ws->Detector.Recording().Recording());
    menu.RecordAction->trigger();
    ASSERT_TRUE(st.Ws->Detector.Recording().Recording());
    EXPECT_TRUE(menu.StatusLabel->isVisibleTo(&st.Form()));
    EXPECT_TRUE(menu.StatusLabel->text().contains("bug.session")) << menu.StatusLabel->text().toStdString();
    EXPECT_TRUE(menu.StopButton->isVisibleTo(&st.Form()));
    // The menu item stays disabled while a recording runs, so a second one cannot start from it.
    EXPECT_FALSE(menu.RecordAction->isEnabled());

    st.Ws->Detector.Attach();
    int transfers = st.Ws->Detector.Recording().Transfers();
    // Attaching while recording must write several transfers to the file.
    EXPECT_GT(transfers, 4);
    menu.StopButton->click();
    EXPECT_FALSE(st.Ws->Detector.Recording().Recording());
    EXPECT_FALSE(menu.StatusLabel->isVisibleTo(&st.Form()));
    EXPECT_TRUE(menu.RecordAction->isEnabled());
    // Nothing after Stop goes into the file.
    st.Ws->Detector.Attach();

    TSessionRecording rec;
    std::string error;
    ASSERT_TRUE(ReadSessionFile(path.toStdString(), rec, error)) << error;
    EXPECT_EQ(int(rec.Transfers.size()), transfers);
    // The detector was attached when the recording began: its identity heads the file.
    ASSERT_TRUE(rec.Identity);
    // The identity bytes at the head of the file decode to the attached detector's serial number.
    EXPECT_EQ(TDeviceInfo::FromBytes(*rec.Identity).SerialNo, st.Ws->Detector.DevInfo.SerialNo);
}

// With ReplayFile set before Start, the detector attaches from the recording, reaches Ready with 3
// programs, and the status label names the replayed file.
TEST(SessionRecordMenu, TheWindowRunsOnARecordingAndShowsWhereItStopped) {
    TStation st("demo");
    st.ReplayFile = QString(KESTA_TEST_DATA) + "/sessions/list.session";
    st.Start();
    TDetector& d = st.Ws->Detector;
    EXPECT_EQ(d.State(), TAttachState::Ready);
    EXPECT_EQ(d.Programs.Count(), 3);
    TSessionRecordMenu& menu = *st.Ws->RecordMenu;
    EXPECT_TRUE(menu.StatusLabel->isVisibleTo(&st.Form()));
    EXPECT_TRUE(menu.StatusLabel->text().contains("list.session")) << menu.StatusLabel->text().toStdString();

    // The recording holds one attach: a second one asks for more than it has.
    TMessageBoxes boxes;
    d.Attach();
    // Up to 20 Settle rounds give the second attach time to run past the recording's end and raise
    // its message box.
    for (int i = 0; i < 20 && boxes.Texts.isEmpty(); ++i)
        TStation::Settle();
    ASSERT_EQ(boxes.Texts.size(), 1);
    ASSERT_TRUE(d.Replay()->Mismatch());
    const TMessage& stop = *d.Replay()->Mismatch();
    // The first argument is the transfer number asked for, one past the recording's total.
    EXPECT_EQ(stop.Args[0], std::to_string(d.Replay()->Total() + 1));
    EXPECT_EQ(stop.Args[1], "the end of the recording");
    EXPECT_EQ(boxes.Texts[0], MessageText(stop));
}

} // namespace
