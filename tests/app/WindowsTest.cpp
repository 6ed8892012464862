// The progress and about windows, and the refusal of a second copy.
#include "AboutForm.h"
#include "Language.h"
#include "LoadArcsForm.h"
#include "MessageBoxes.h"
#include "ProgressForm1.h"
#include "SingleInstance.h"
#include "Station.h"
#include "UsbConnection.h"
#include "WindowPrompter.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(ProgressForm1, ChunkedWriteMovesTheItemBarThroughItsProgressArgument) {
    TStation s;
    s.Start();
    TProgressForm1& form = *s.Ws->ProgressForm1;
    TUSBConnection& usb = s.Ws->Detector.Usb;
    std::vector<int> item, total;
    bool closeRefused = false;
    // RunProgress runs the job inside the window and closes the window when the job returns. The
    // job, the item bar, the prompter and a close attempt are all exercised from inside it.
    form.RunProgress(
        "Прошивка пакета:", "/tmp/a.pkg",
        [&](TProgressForm1& f) {
            std::vector<uint8_t> data(512, 0x11);
            // Writes 512 bytes and records the item bar after each progress report. The expected
            // sequence is two zeros followed by 5, 10 and so on up to 100.
            usb.WriteData(data.data(), int(data.size()), 0x1000, 1, [&](int32_t p) {
                f.SetItemProgress(p);
                item.push_back(f.ProgressBar->value());
            });
            // Core operations report through the window's prompter.
            s.Form().Ctx.Prompter.SetTotalProgress(100);
            total.push_back(f.ProgressBar1->value());
            // The user tries to close the window while the job runs.
            QCloseEvent close;
            QApplication::sendEvent(&f, &close);
            closeRefused = !close.isAccepted() && f.isVisible();
        },
        "Размер: 0.5кБ");
    std::vector<int> want = {0, 0};
    for (int p = 5; p <= 100; p += 5)
        want.push_back(p);
    EXPECT_EQ(item, want);
    EXPECT_EQ(total, std::vector<int>{100});
    EXPECT_TRUE(closeRefused);
    EXPECT_FALSE(form.isVisible()) << "the window closes itself once the job is done";
    EXPECT_EQ(form.CompleteLevelLabel->text(), "Текуший элемент: 100%");
    EXPECT_EQ(form.TotalLabel->text(), "Общее выполнение: 100%");
    // After the job, a new total of 10 must leave the bar at 100, because the prompter no longer
    // reaches the window.
    s.Form().Ctx.Prompter.SetTotalProgress(10);
    EXPECT_EQ(form.ProgressBar1->value(), 100) << "reports after the job reach no window";
}

TEST(ProgressForm1, LongPathIsShortenedInTheMiddleOnOneLine) {
    QString path = "/home/operator/" + QString("very-long-folder-name/").repeated(12) + "impedance-2.05.pkg";
    QFont font;
    QFontMetrics metrics(font);
    // The path is elided to 273 pixels, the width DrawPath's pixmap must have, keeping the start
    // and the extension around an ellipsis.
    QString shown = metrics.elidedText(path, Qt::ElideMiddle, 273);
    EXPECT_TRUE(shown.startsWith("/home/operator/"));
    EXPECT_TRUE(shown.endsWith(".pkg"));
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_LE(metrics.horizontalAdvance(shown), 273);
    QPixmap drawn = TProgressForm1::DrawPath(path, font, QPalette());
    EXPECT_EQ(drawn.size(), QSize(273, 18));
}

TEST(LoadArcsForm, ClosesAfterSuccessAndStaysOpenAfterFailure) {
    TLanguage language;
    language.Apply(TLanguage::English);
    TLoadArcsForm form;
    // The job reports a current 40 and a total of 140. The total label must show 100%, the bar's
    // clamped position, and the form must close after the successful job.
    form.Prepare("Copying archives", [&] {
        form.SetCurrent(40);
        form.SetTotal(140);
        return true;
    });
    form.exec();
    EXPECT_EQ(form.CurProgressLabel->text(), "Moving file: 40%");
    EXPECT_EQ(form.TotalProgressLabel->text(), "Total progress: 100%") << "the bar's position, clamped";
    EXPECT_FALSE(form.SinkCompleteTimer.isActive());

    bool ran = false;
    form.Prepare("Again", [&] {
        ran = true;
        return false;
    });
    // A failed job leaves the form open, so a timer checks that it is visible and closes it;
    // otherwise the second exec would not return.
    QTimer::singleShot(300, &form, [&] {
        EXPECT_TRUE(form.isVisible()) << "a failed job leaves the window for the user to close";
        form.close();
    });
    form.exec();
    EXPECT_TRUE(ran);
    // After the failed job, the current bar must read 0.
    EXPECT_EQ(form.CurProgressBar->value(), 0);
    language.Apply(TLanguage::Russian);
}

TEST(AboutForm, ShowsNameAndVersionInTheActiveLanguage) {
    TLanguage language;
    struct TCase {
        int Language;
        const char* Caption;
        const char* Name;
    } cases[] = {{TLanguage::English, "About...", "AWP KESTA v1.13"},
                 {TLanguage::Russian, "О программе...", "АРМ КЕСТА v1.13"}};
    for (const TCase& c : cases) {
        language.Apply(c.Language);
        TAboutForm about;
        // The click is queued with a zero delay so it runs once exec's event loop starts;
        // otherwise exec would block.
        QTimer::singleShot(0, &about, [&] { about.OkButton->click(); });
        about.exec();
        EXPECT_EQ(about.windowTitle(), c.Caption);
        EXPECT_EQ(about.ProgNameLabel->text(), c.Name);
        EXPECT_TRUE(about.LabelCompanyLink->text().contains(TAboutForm::CompanyUrl));
        EXPECT_EQ(about.LabelCompanyLink->cursor().shape(), Qt::PointingHandCursor);
    }
}

// The caption must be the executable's file name taken from the full path.
TEST(SingleInstance, RefusalNamesTheExecutable) {
    TMessageBoxes boxes;
    ShowAlreadyRunning("/usr/local/bin/kesta-awp");
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(boxes.Captions[0], "kesta-awp");
    EXPECT_EQ(boxes.Texts[0], "The program is already running");
}

TEST(WindowPrompter, AsksAndTellsWithTheApplicationTitleInTheActiveLanguage) {
    TLanguage language;
    language.Apply(TLanguage::English);
    TWindowPrompter prompter(nullptr);
    struct TCase {
        QMessageBox::StandardButton Answer;
        bool Want;
    } cases[] = {{QMessageBox::Ok, true}, {QMessageBox::Cancel, false}};
    // A fresh set of boxes per case answers both questions the same way, so each case sees exactly
    // two boxes. Ok must yield true and Cancel false.
    for (const TCase& c : cases) {
        TMessageBoxes boxes(c.Answer);
        EXPECT_EQ(prompter.AskOkCancel(TMessage("IDS_NotANumber", {"x"})), c.Want);
        bool keep = true;
        EXPECT_EQ(prompter.AskUpdate(TMessage("IDS_NotANumber", {"y"}), keep), c.Want);
        EXPECT_TRUE(keep) << "the box keeps the caller's choice unless the user changes it";
        ASSERT_EQ(boxes.Texts.size(), 2);
        EXPECT_EQ(boxes.Captions, QStringList({"AWP KESTA-C", "AWP KESTA-C"}));
        EXPECT_EQ(boxes.Texts[0], "'x' is not a valid integer value.");
    }
    TMessageBoxes boxes;
    // The error detail appears after a blank line below the translated text.
    prompter.ShowError(TMessage("IDS_DeviceIOError", {}, "failed to write 82 bytes"));
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(boxes.Texts[0], "Device communication error.\n\nfailed to write 82 bytes");
    // Russian is restored for the tests that follow.
    language.Apply(TLanguage::Russian);
}
