// Renders the main window offscreen in each state worth a look, one PNG per state and language,
// on a simulated detector: tools/review-window.sh runs it.
#include "AboutForm.h"
#include "Cp1251.h"
#include "DefragForm.h"
#include "LoadArcsForm.h"
#include "MessageBoxes.h"
#include "ProgressForm1.h"
#include "ProtocolBatchDialog.h"
#include "ResultPages.h"
#include "SameObjectDialog.h"
#include "ScreenShForm.h"
#include "SettingsForm.h"
#include "Station.h"

#include "CscanImage.h"
#include "LabSettings.h"
#include "ResultsFilterBar.h"
#include "Texts.h"
#include "UpdateProgForm.h"
#include <QTableWidget>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Before is called for every state without a check, so each entry must set it; After may be left
// empty, and main runs it only when set.
struct TState {
    const char* Name;
    const char* Preset;
    std::function<void(TStation&)> Before; // settings and detector before the first show
    std::function<void(TStation&)> After;  // what the user did after it
};

// Programs are installed only when the first two bytes of memory bank 1 both read 0xFF; otherwise
// the detector keeps what is already there.
void Demo(TStation& s) {
    if (s.Device().Memory[1][0] == 0xFF && s.Device().Memory[1][1] == 0xFF)
        InstallPrograms(
            s.Device(),
            {{EncodeCp1251("Импедансный дефектоскоп"), "Impedance flaw detector", 32, 205, 181248},
             {EncodeCp1251("Вихретоковый дефектоскоп"), "Eddy current flaw detector", 33, 113, 97280},
             {"Test signals", "Test signals", 40, 100, 20480}});
}

// The main window's frame lies on the screen's free area, as it must on the smallest screen.
bool OnScreen(QWidget& w, const QString& state) {
    // The available area leaves out the parts of the screen the desktop reserves, and the frame
    // includes the window's decorations. contains is true only when the whole frame, border
    // included, lies inside that area.
    const QRect area = w.screen()->availableGeometry();
    const QRect frame = w.frameGeometry();
    bool ok = area.contains(frame);
    // The line is printed whether or not the window fits, so the run's log gives the size and
    // position of every state.
    std::printf("%s %s: window %dx%d at %d,%d on a %dx%d screen\n", ok ? "fits" : "OFF-SCREEN",
                qPrintable(state), frame.width(), frame.height(), frame.x(), frame.y(), area.width(),
                area.height());
    return ok;
}

// A small two-colour logo beside the program, as a laboratory would choose one.
QString ReviewLogo(const QString& programDir) {
    // Draws a blue circle and a red rectangle on white, 160 by 80 pixels, and saves it as logo.png
    // in the program folder. The save result is not checked.
    QImage logo(160, 80, QImage::Format_RGB32);
    logo.fill(Qt::white);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0, 70, 140));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRect(4, 4, 72, 72));
    p.setBrush(QColor(200, 30, 30));
    p.drawRect(QRect(84, 20, 70, 40));
    p.end();
    const QString path = QDir(programDir).filePath("logo.png");
    logo.save(path);
    // Only the bare file name is returned; the callers store it as Laboratory/Logo.
    return "logo.png";
}

bool Save(QWidget& w, const QString& file) {
    // grab paints the widget into a pixmap without needing a visible screen, so this works under
    // the offscreen platform. The OK or FAILED line names the file either way.
    bool ok = w.grab().save(file);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
    return ok;
}

// The protocol of the row shown, exported as the tool button does it and its page rendered at
// the window's 96 dpi.
bool SaveProtocol(TStation& s, const QDir& out, const QString& lang) {
    const QString pdf = out.filePath(QString("protocol-%1.pdf").arg(lang));
    // The old PDF is removed first; otherwise a file left by an earlier run would pass the size
    // check even if this export wrote nothing.
    QFile::remove(pdf);
    // The hook answers the save dialog with the chosen path instead of waiting for a user.
    s.Form().Ctx.RunFileDialog = [&pdf](QFileDialog& dialog) {
        dialog.selectFile(pdf);
        return true;
    };
    s.Form().ExportPdfToolBut->click();
    TStation::Settle();
    const QString png = out.filePath(QString("protocol-%1").arg(lang));
    QProcess render;
    // With -singlefile, pdftoppm renders only the first page and adds ".png" to the given prefix,
    // which is why the message adds that suffix.
    render.start("pdftoppm", {"-png", "-r", "96", "-singlefile", pdf, png});
    // The size is checked first. If the PDF is missing or empty, the result is false at once,
    // without waiting for pdftoppm.
    bool ok = QFileInfo(pdf).size() > 0 && render.waitForFinished(60000) && render.exitCode() == 0;
    std::printf("%s %s.png\n", ok ? "wrote" : "FAILED", qPrintable(png));
    return ok;
}

// The batch dialog, three rows' protocols as one PDF (each page rendered) and "Same object" for
// the current row, with two later inspections of its part added to the table for the look.
bool SaveBatchAndSameObject(TStation& s, const QDir& out, const QString& lang) {
    bool ok = true;
    TResultPages& results = *s.Form().Results;
    TResultPanel& panel = *s.Form().Panel3;
    // With no rows there is nothing to select or print, so the batch and "Same object" outputs are
    // skipped and the run counts as failed.
    const int rows = panel.RowCount();
    if (rows < 1)
        return false;
    // Selects rows 0 to min(2, rows - 1): with 10 rows that is rows 0, 1 and 2, and with a single
    // row only row 0.
    panel.DBGrid1->selectionModel()->select(
        QItemSelection(panel.DBGrid1->model()->index(0, 0),
                       panel.DBGrid1->model()->index(std::min(2, rows - 1), 0)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    {
        // This dialog is only for the picture. It gets the selected count and the total, and it is
        // destroyed at the end of the block, before the batch action opens its own dialog through
        // the hook.
        TProtocolBatchDialog dialog(int(panel.SelectedSeqs().size()), rows, &s.Form());
        dialog.show();
        TStation::Settle();
        ok &= Save(dialog, out.filePath(QString("batch-dialog-%1.png").arg(lang)));
    }
    const QString pdf = out.filePath(QString("protocols-%1.pdf").arg(lang));
    QFile::remove(pdf);
    // Replaces the modal run of the batch dialog: it ticks selected rows and PDF output, and
    // returning true lets the batch go ahead.
    results.RunBatchDialog = [](TProtocolBatchDialog& d) {
        d.SelectedRows->setChecked(true);
        d.ToPdf->setChecked(true);
        return true;
    };
    s.Form().Ctx.RunFileDialog = [&pdf](QFileDialog& dialog) {
        dialog.selectFile(pdf);
        return true;
    };
    results.BatchAction->trigger();
    TStation::Settle();
    QProcess render;
    // Without -singlefile, pdftoppm writes one PNG per page and appends the page number to the
    // prefix. The lower 48 dpi keeps the three pages small.
    render.start("pdftoppm", {"-png", "-r", "48", pdf, out.filePath(QString("protocols-%1").arg(lang))});
    bool rendered = QFileInfo(pdf).size() > 0 && render.waitForFinished(60000) && render.exitCode() == 0;
    std::printf("%s %s pages\n", rendered ? "wrote" : "FAILED", qPrintable(pdf));
    ok &= rendered;

    const TResultRow* current = panel.CurrentRow();
    TResultsTable* table = panel.Table();
    if (!current || !table)
        return false;
    TResultRow again = *current;
    // The copy takes the panel's current image bytes, so the added rows carry the same C-scan as
    // the row shown.
    again.Image = panel.CurrentImage();
    // last is the highest Seq among the table's rows. The two new rows get last + 1 and last + 2,
    // so they sort after every existing row. Starting from 0, an empty table would give 1 and 2.
    int64_t last = 0;
    for (const TResultRow& r : table->Rows(false))
        last = std::max(last, r.Seq);
    // The part measured later on another device, the second time with a finer step.
    for (int k = 1; k <= 2; ++k) {
        TResultRow r = again;
        r.Seq = last + k;
        r.RecordKey = QString("review-again-%1").arg(k);
        r.ID = r.RecordKey;
        r.Number = QString::number(last + k);
        // The zero before %1 keeps the day two digits: k = 1 and 2 give days 01 and 02.
        r.DateTime = QString("0%1.02.2031 09:30:00").arg(k);
        r.DeviceNumber = "00777";
        // Only the second copy is changed, and only when the step is above 1. Integer division
        // turns 5 into 2 and 4 into 2, while a step of 1 stays 1.
        if (k == 2 && r.Step > 1)
            r.Step = r.Step / 2;
        table->Append(r);
    }
    // The hook shows the dialog, settles the event loop so it paints, and saves it. The result is
    // added into ok, which is captured by reference and still alive, because the action is
    // triggered before this function returns.
    results.RunSameObjectDialog = [&](TSameObjectDialog& d) {
        d.show();
        TStation::Settle();
        ok &= Save(d, out.filePath(QString("same-object-%1.png").arg(lang)));
    };
    results.SameObjectAction->trigger();
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    // Offscreen is the default only when the caller has not chosen a platform, so the same binary
    // can still be run against a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // argc is checked after QApplication is built, because the constructor removes the Qt options
    // it recognises from argc and argv.
    if (argc < 2) {
        std::fprintf(stderr, "usage: kesta-awp-review OUTDIR\n");
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    out.mkpath(".");
    // Each state gives a name for its files, a station preset, what to set before the first show,
    // and what to do after it.
    const TState states[] = {
        {"no-device", "system", [](TStation& s) { s.Device().Settings.Plugged = false; }, {}},
        {"not-ready", "system", [](TStation& s) { s.Device().Settings.Ready = false; }, {}},
        {"ready-demo", "demo", Demo, {}},
        {"device-map", "demo", Demo,
         [](TStation& s) {
             // A program chosen in the list: its records underlined in the memory map.
             s.Form().ProgramsSheet->ProgramListView->selectRow(1);
         }},
        {"production-panel", "demo",
         [](TStation& s) {
             Demo(s);
             // These two settings are written before the first show so the window starts with the
             // developer page available. The values are used as the code gives them.
             s.SetIni("Misc/factory", "qrsxt");
             s.SetIni("Misc/Panel", "1");
         },
         [](TStation& s) { s.Form().ProgramPages->setCurrentWidget(s.Form().DeveloperSheet); }},
        {"results-page", "demo",
         [](TStation& s) {
             Demo(s);
             // A laboratory and an inspector, for the protocol's footer and signature.
             s.SetIni("Laboratory/Organisation", "Лаборатория неразрушающего контроля «Авиаремонт»");
             s.SetIni("Laboratory/Address",
                      "Аттестат аккредитации RA.RU.21НК05, г. Казань, ул. Техническая, 7");
             // The logo file is written into this station's program folder before the ini points
             // at it.
             s.SetIni("Laboratory/Logo", ReviewLogo(s.ProgramDir));
             // The inspector's entries are stored under the current operating-system user's name,
             // so the window finds them for whoever runs the review.
             s.SetIni("Inspectors/" + OsUserName() + "/Name", "Иванова А. А.");
             s.SetIni("Inspectors/" + OsUserName() + "/Qualification", "УК, II уровень (ISO 9712)");
         },
         [](TStation& s) {
             // Synchronised as the user does it, the question answered OK.
             TMessageBoxes boxes;
             s.Form().SyncToolBut->click();
             TStation::Settle();
             s.Form().ProgramPages->setCurrentWidget(s.Form().EddyCurrentSheet);
             // A row with marked cells, chosen as a click chooses it.
             QTableView* grid = s.Form().Panel3->DBGrid1;
             // Row 3 is chosen when it exists; with fewer rows the last one is taken.
             QModelIndex row = grid->model()->index(std::min(3, grid->model()->rowCount() - 1), 1);
             grid->setCurrentIndex(row);
             // setCurrentIndex moves the current row but emits no clicked signal. The C-scan is
             // redrawn on clicks and not on synchronisation, so the signal is emitted here by
             // hand.
             emit grid->clicked(row);
             // A conclusion of several lines, saved: its writer shows beside the box.
             s.Form().Panel3->DBMemo1->setPlainText(
                 "Расслоение обшивки в зоне заклёпок второго ряда, длина около 12 мм.\n"
                 "Повторный контроль после ремонта обязателен; результаты приложить к карте-наряду.");
             // Saving the conclusion is what makes its writer appear beside the box.
             s.Form().Panel3->Save();
         }},
        {"results-filter", "demo", Demo,
         [](TStation& s) {
             // Every field of the filter bar filled in, as a user narrows a year of rows down.
             TMessageBoxes boxes;
             s.Form().SyncToolBut->click();
             TStation::Settle();
             s.Form().ProgramPages->setCurrentWidget(s.Form().ImpedanceSheet);
             TStation::Settle();
             TResultsFilterBar& bar = *s.Form().Panel3->FilterBar;
             const TResultRow* first = s.Form().Panel3->CurrentRow();
             // The search uses the first four characters of the current row's name, so the filter
             // still finds rows; a fixed text stands in when no row is current.
             bar.SearchEdit->setText(first ? first->Name.left(4) : QString("ЛОНЖ"));
             bar.FromEdit->setText("01.01.2010");
             bar.ToEdit->setText("31.12.2026");
             bar.DeviceEdit->setText(first ? first->DeviceNumber : QString("42"));
             bar.NoConclusionCheck->setChecked(true);
             // ApplyNow filters at once instead of waiting for the typing pause, which would
             // otherwise run out after the screenshot.
             bar.ApplyNow();
         }},
        {"results-page-full", "demo", Demo,
         [](TStation& s) {
             // The window over the whole screen, the grid sorted by date newest first, the
             // pointer on a marked cell of the C-scan.
             TMessageBoxes boxes;
             s.Form().SyncToolBut->click();
             TStation::Settle();
             QWidget& w = s.Form();
             // Subtracting the client rectangle from the frame gives the width of each border. For
             // example, a frame left of 0 with a client left of 8 gives a left margin of 8.
             // Removing these margins from the available area and setting that as the geometry
             // makes the outer frame fill the area exactly.
             const QRect frame = w.frameGeometry(), client = w.geometry();
             w.setGeometry(w.screen()->availableGeometry().marginsRemoved(
                 QMargins(client.left() - frame.left(), client.top() - frame.top(),
                          frame.right() - client.right(), frame.bottom() - client.bottom())));
             s.Form().ProgramPages->setCurrentWidget(s.Form().ImpedanceSheet);
             TStation::Settle();
             TResultPanel& panel = *s.Form().Panel3;
             panel.DBGrid1->sortByColumn(TResultsModel::ColDate, Qt::DescendingOrder);
             QModelIndex row = panel.DBGrid1->model()->index(std::min(2, panel.RowCount() - 1), 1);
             panel.DBGrid1->setCurrentIndex(row);
             emit panel.DBGrid1->clicked(row);
             TStation::Settle();
             const TResultRow* current = panel.CurrentRow();
             const QByteArray cells = panel.CurrentImage();
             // marked is the index of the first cell whose byte equals 2, or -1 when no row is
             // current or no cell holds 2.
             const int marked = current ? int(cells.indexOf(char(2))) : -1;
             if (marked >= 0) {
                 const QRect map = panel.CscanImage->Plot().Map();
                 // k is the column and j the row of that cell. Each coordinate lands at the centre
                 // of the cell's share of the map. For example, with Width 4 and marked 6: k = 2
                 // and j = 1, so x = left + width * 5 / 8, the centre of the third column.
                 const int k = marked % current->Width, j = marked / current->Width;
                 const QPoint at(map.left() + map.width() * (2 * k + 1) / (2 * current->Width),
                                 map.top() + map.height() * (2 * j + 1) / (2 * current->Height));
                 QMouseEvent move(QEvent::MouseMove, at, panel.CscanImage->mapToGlobal(QPointF(at)),
                                  Qt::NoButton, Qt::NoButton, Qt::NoModifier);
                 QApplication::sendEvent(panel.CscanImage, &move);
             }
         }},
    };
    bool ok = true;
    // Each state and language gets a fresh TStation. Nothing done in one screenshot can leak into
    // the next.
    for (const char* lang : {"ru", "en"}) {
        for (const TState& st : states) {
            TStation s(st.Preset);
            // "en" is stored as 2 and anything else as 1. This must happen before Create, so the
            // window is built in that language.
            s.SetIni("Misc/Language", QString(lang) == "en" ? 2 : 1);
            s.Create();
            // Before runs after Create but before Show, so settings and detector changes are in
            // place when the window first appears.
            st.Before(s);
            s.Show();
            if (st.After)
                st.After(s);
            TStation::Settle();
            // A window that does not fit fails the run but is still saved, so the picture shows
            // how it overflows.
            ok &= OnScreen(s.Form(), QString("%1-%2").arg(st.Name, lang));
            ok &= Save(s.Form(), out.filePath(QString("%1-%2.png").arg(st.Name, lang)));
            // The protocol files need synchronised rows and the laboratory settings, which only
            // the results-page state provides.
            if (std::string(st.Name) == "results-page") {
                ok &= SaveProtocol(s, out, lang);
                ok &= SaveBatchAndSameObject(s, out, lang);
            }
            // The ready-demo station also hosts the secondary windows. Each one is filled with
            // text, shown, saved and hidden before the next, so each picture holds one window.
            if (std::string(st.Name) == "ready-demo") {
                TAboutForm& about = *s.Ws->AboutForm;
                about.show();
                TStation::Settle();
                ok &= Save(about, out.filePath(QString("about-%1.png").arg(lang)));
                about.hide();
                TProgressForm1& progress = *s.Ws->ProgressForm1;
                // The progress window gets a path long enough to be shortened, with both bars part
                // way, to show how DrawPath fits it into the label.
                progress.MainCaptLabel->setText(qtTrId("IDS_PackageSink"));
                progress.Image2->setPixmap(TProgressForm1::DrawPath(
                    "/home/operator/packages/" + QString("long-folder-name/").repeated(6) +
                        "impedance-2.05.pkg",
                    progress.font(), progress.palette()));
                progress.FileSizeLabel->setText(qtTrId("IDS_PackageSinkSize") + "177.0" +
                                                qtTrId("IDS_KBUnits"));
                progress.SetItemProgress(45);
                progress.SetTotalProgress(20);
                progress.show();
                TStation::Settle();
                ok &= Save(progress, out.filePath(QString("progress-%1.png").arg(lang)));
                progress.hide();
                TUpdateProgForm& update = *s.Form().Ctx.Prompter.UpdateForm;
                update.Label1->setText(
                    TrFormat("IDS_EarlyVersion",
                             {s.Form().ProgramsSheet->ProgramListView->item(0, 1)->text(), "1.13", "2.05"}));
                update.SaveArcsSettings->setText(qtTrId("IDS_SaveTunArcs"));
                update.show();
                TStation::Settle();
                ok &= Save(update, out.filePath(QString("update-%1.png").arg(lang)));
                update.hide();
                TDefragForm& defrag = *s.Form().Ctx.DefragForm;
                defrag.SetMessage(qtTrId("IDS_DefragProgArcMes"));
                defrag.ShowProgress(37, 100);
                defrag.show();
                TStation::Settle();
                ok &= Save(defrag, out.filePath(QString("defrag-%1.png").arg(lang)));
                defrag.DefragProgressTimer.stop();
                defrag.hide();
                // The screenshot window with the simulated detector's display, read as the
                // button reads it.
                TScreenShForm& shot = *s.Ws->ScreenShForm;
                // A failed read of the simulated display fails the run, but the window is still
                // saved so the result can be seen.
                if (!shot.FetchScreen())
                    ok = false;
                shot.show();
                TStation::Settle();
                ok &= Save(shot, out.filePath(QString("screenshot-%1.png").arg(lang)));
                shot.hide();
                TLoadArcsForm& images = *s.Ws->LoadArcsForm;
                images.Prepare(qtTrId("IDS_SyncFlashes"), [] { return true; });
                images.SetCurrent(35);
                images.SetTotal(50);
                images.setVisible(true);
                TStation::Settle();
                ok &= Save(images, out.filePath(QString("flash-images-%1.png").arg(lang)));
                images.setVisible(false);
                // The settings dialog as Tools, Settings... shows it, filled in.
                s.SetIni("Laboratory/Organisation", "Лаборатория неразрушающего контроля «Авиаремонт»");
                s.SetIni("Laboratory/Address", "Аттестат аккредитации RA.RU.21НК05, г. Казань");
                s.SetIni("Laboratory/Logo", ReviewLogo(s.ProgramDir));
                s.SetIni("Inspectors/ivanova/Name", "Иванова А. А.");
                s.SetIni("Inspectors/ivanova/Qualification", "УК, II уровень (ISO 9712)");
                // The user name passed here is the one the Inspectors entries were written under
                // just above, and the path ends with a slash as given.
                TSettingsForm settings(s.IniPath, s.ProgramDir + "/", "ivanova", &s.Form());
                settings.show();
                TStation::Settle();
                ok &= Save(settings, out.filePath(QString("settings-%1.png").arg(lang)));
                settings.hide();
            }
        }
    }
    // The exit code is 0 only when every check and save succeeded, 1 otherwise; a missing output
    // folder argument already returned 2.
    return ok ? 0 : 1;
}
