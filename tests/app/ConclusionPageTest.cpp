// The conclusion on the results page as an inspector uses it: the inspector named in the settings
// dialog, a long conclusion on several lines typed and kept over a restart with its writer beside
// the box, the protocol carrying the laboratory, the inspector and the writer; and the dialog
// keeping what was typed when it cannot store it.
#include "LabSettings.h"
#include "LoadArcsForm.h"
#include "MessageBoxes.h"
#include "ResultPanel.h"
#include "SettingsForm.h"
#include "Station.h"

#include "RunCommand.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Fills the settings dialog once it is shown, as the user does, and presses OK.
void FillSettingsWhenShown(const TLaboratory& lab, const TInspector& inspector) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, lab, inspector] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* form = qobject_cast<TSettingsForm*>(w);
            if (!form || !form->isVisible())
                continue;
            form->OrganisationEdit->setText(lab.Organisation);
            form->AddressEdit->setText(lab.Address);
            form->LogoEdit->setText(lab.Logo);
            form->InspectorNameEdit->setText(inspector.Name);
            form->QualificationEdit->setText(inspector.Qualification);
            form->accept();
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

} // namespace

TEST(ConclusionPage, ALongConclusionWithItsWriterSurvivesARestartAndIsPrinted) {
    TStation s("demo");
    s.Start();
    TMainForm& f = s.Form();
    FillSettingsWhenShown({"Лаборатория неразрушающего контроля", "Аттестат RA.RU.21НК05", ""},
                          {"Иванова А. А.", "УК, II уровень"});
    f.SettingsMenuItem->trigger();
    EXPECT_EQ(s.Ini("Laboratory/Organisation").toString(), "Лаборатория неразрушающего контроля");
    EXPECT_EQ(s.Ini("Inspectors/" + OsUserName() + "/Name").toString(), "Иванова А. А.");
    {
        TMessageBoxes boxes;
        f.SyncToolBut->click();
        TStation::Settle();
    }
    f.ProgramPages->setCurrentWidget(f.ImpedanceSheet);
    TStation::Settle();
    TResultPanel& p = *f.Panel3;
    ASSERT_GE(p.RowCount(), 2);
    p.DBGrid1->setCurrentIndex(p.DBGrid1->model()->index(1, 1));
    const QString text = "Расслоение обшивки в зоне заклёпок второго ряда.\nДлина около 12 мм.\n" +
                         QString("Повторный контроль после ремонта обязателен. ").repeated(8) + "Конец.";
    p.DBMemo1->setPlainText(text);
    // Closed with the edit still in the box.
    s.Stop();

    s.Start();
    TMainForm& g = s.Form();
    g.ProgramPages->setCurrentWidget(g.ImpedanceSheet);
    TStation::Settle();
    TResultPanel& q = *g.Panel3;
    q.DBGrid1->setCurrentIndex(q.DBGrid1->model()->index(1, 1));
    EXPECT_EQ(q.DBMemo1->toPlainText(), text);
    EXPECT_TRUE(q.ConclusionInfo->text().contains("Иванова А. А.")) << q.ConclusionInfo->text().toStdString();

    // The protocol from the tool bar: the conclusion whole, who wrote it, the inspector, the footer.
    const QString pdf = s.Root.filePath("protocol.pdf");
    g.Ctx.RunFileDialog = [&pdf](QFileDialog& dialog) {
        dialog.selectFile(pdf);
        return true;
    };
    g.ExportPdfToolBut->click();
    TStation::Settle();
    std::string printed = RunCommand("pdftotext -enc UTF-8 '" + pdf.toStdString() + "' -").Output;
    for (const char* shown : {"Расслоение обшивки", "Конец.", "Заключение записал(а): Иванова А. А.",
                              "Контроль выполнил(а): Иванова А. А., УК, II уровень",
                              "Лаборатория неразрушающего контроля", "Аттестат RA.RU.21НК05"})
        EXPECT_NE(printed.find(shown), std::string::npos) << shown << "\nin:\n" << printed;
}

// OK stores only what can be stored; otherwise the user is told and the dialog stays with
// everything typed in it.
TEST(ConclusionPage, TheSettingsDialogKeepsWhatCannotBeStored) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    ASSERT_TRUE(logo.save(dir.filePath("logo.png")));
    struct TCase {
        const char* What;
        QString Ini;
        QString Logo;
        bool Stored;
    } cases[] = {
        {"stored, the logo beside the program", dir.filePath("ok.ini"), "logo.png", true},
        {"a logo that is no image", dir.filePath("bad-logo.ini"), "file", false},
        // A folder that cannot be made, whoever runs the test.
        {"a settings file that cannot be written", dir.filePath("file/kesta-awp.ini"), "", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TSettingsForm form(c.Ini, dir.path() + "/", "ivanova");
        form.OrganisationEdit->setText("Лаборатория");
        form.LogoEdit->setText(c.Logo);
        form.InspectorNameEdit->setText("Иванова А. А.");
        form.show();
        TMessageBoxes boxes;
        form.accept();
        EXPECT_EQ(boxes.Texts.size(), c.Stored ? 0 : 1);
        EXPECT_EQ(form.isVisible(), !c.Stored);
        EXPECT_EQ(form.OrganisationEdit->text(), "Лаборатория") << "nothing typed is lost";
        QSettings ini(c.Ini, QSettings::IniFormat);
        EXPECT_EQ(ReadInspector(ini, "ivanova").Name, c.Stored ? "Иванова А. А." : "");
        EXPECT_EQ(ReadLaboratory(ini).Logo, c.Stored ? c.Logo : "");
        if (c.Stored) {
            // Shown again as stored; the preview shows the logo.
            TSettingsForm again(c.Ini, dir.path() + "/", "ivanova");
            EXPECT_EQ(again.InspectorNameEdit->text(), "Иванова А. А.");
            EXPECT_FALSE(again.LogoPreview->pixmap().isNull());
            EXPECT_EQ(again.InspectorNameEdit->placeholderText(), "ivanova");
        }
    }
}
