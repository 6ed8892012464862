#include "ResultPages.h"

#include "LabSettings.h"
#include "PageContext.h"
#include "ResultPanel.h"
#include "Texts.h"
#include "WidgetHelpers.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

TResultPage::TResultPage(const char* name, int tag, QWidget* parent)
    : QWidget(parent), ProblemLabel(new QLabel(this)), RefreshButton(new QToolButton(this)),
      BatchButton(new QToolButton(this)), SameObjectButton(new QToolButton(this)), PageTag(tag) {
    setObjectName(name);
    setProperty(TagProperty, tag);
    ProblemLabel->setObjectName(QString(name) + "ProblemLabel");
    ProblemLabel->setWordWrap(true);
    ProblemLabel->setFrameShape(QFrame::StyledPanel);
    ProblemLabel->hide();
    RefreshButton->setObjectName(QString(name) + "RefreshBut");
    RefreshButton->setAutoRaise(true);
    BatchButton->setObjectName(QString(name) + "BatchBut");
    SameObjectButton->setObjectName(QString(name) + "SameObjectBut");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(RefreshButton);
    for (QToolButton* b : {BatchButton, SameObjectButton}) {
        b->setAutoRaise(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(ProblemLabel);
}

void TResultPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange && RefreshButton->defaultAction())
        RefreshButton->defaultAction()->setToolTip(Tr("IDS_RefreshResults"));
    if (event->type() == QEvent::LanguageChange && BatchButton->defaultAction())
        BatchButton->defaultAction()->setText(Tr("IDS_BatchButton"));
    if (event->type() == QEvent::LanguageChange && SameObjectButton->defaultAction())
        SameObjectButton->defaultAction()->setText(Tr("IDS_SameObject"));
    QWidget::changeEvent(event);
}

void TResultPage::ShowProblem(const QString& text) {
    ProblemLabel->setText(text);
    ProblemLabel->setVisible(!text.isEmpty());
}

TResultPages::TResultPages(TPageContext& ctx, TResultPage* impedance, TResultPage* eddyCurrent)
    : QObject(&ctx), Panel3(new TResultPanel(impedance)), RefreshAction(new QAction(this)),
      BatchAction(new QAction(this)), SameObjectAction(new QAction(this)), ExportCsvAction(new QAction(this)),
      Ctx(ctx), Pages{impedance, eddyCurrent} {
    Panel3->setObjectName("Panel3");
    // Conclusions are saved under the name the settings give the user at the desk, read at each
    // save so that a change in the settings dialog counts at once.
    Panel3->Writer = [this] {
        QSettings settings(Ctx.Paths.IniPath, QSettings::IniFormat);
        return ConclusionWriter(settings);
    };
    RefreshAction->setObjectName("RefreshResultsAction");
    RefreshAction->setIcon(impedance->style()->standardIcon(QStyle::SP_BrowserReload));
    RefreshAction->setToolTip(Tr("IDS_RefreshResults"));
    // F5 counts only while one of the results pages is shown.
    RefreshAction->setShortcut(QKeySequence(Qt::Key_F5));
    RefreshAction->setShortcutContext(Qt::WindowShortcut);
    connect(RefreshAction, &QAction::triggered, this, &TResultPages::RefreshResults);
    BatchAction->setObjectName("BatchProtocolsAction");
    BatchAction->setText(Tr("IDS_BatchButton"));
    SameObjectAction->setObjectName("SameObjectAction");
    SameObjectAction->setText(Tr("IDS_SameObject"));
    for (QAction* a : {BatchAction, SameObjectAction})
        a->setEnabled(false);
    connect(BatchAction, &QAction::triggered, this, &TResultPages::BatchProtocolsClick);
    connect(SameObjectAction, &QAction::triggered, this, &TResultPages::SameObjectClick);
    connect(this, &TResultPages::ProtocolAvailable, this, [this](bool available) {
        BatchAction->setEnabled(available);
        SameObjectAction->setEnabled(available);
    });
    // Also on the grid's context menu, for the rows under the pointer.
    Panel3->DBGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
    Panel3->DBGrid1->addAction(BatchAction);
    Panel3->DBGrid1->addAction(SameObjectAction);
    ExportCsvAction->setObjectName("ExportCsvMenuItem");
    ExportCsvAction->setEnabled(false);
    connect(ExportCsvAction, &QAction::triggered, this, &TResultPages::ExportCsvClick);
    connect(this, &TResultPages::ProtocolAvailable, ExportCsvAction, &QAction::setEnabled);
    for (TResultPage* page : Pages) {
        page->addAction(RefreshAction);
        page->RefreshButton->setDefaultAction(RefreshAction);
        page->BatchButton->setDefaultAction(BatchAction);
        page->SameObjectButton->setDefaultAction(SameObjectAction);
    }
    static_cast<QVBoxLayout*>(impedance->layout())->addWidget(Panel3, 1);
    // Rows come and go with a synchronisation, an import or a deletion as well as a page change.
    connect(Panel3, &TResultPanel::RowsChanged, this, [this](int rows) {
        if (OnResultsPage)
            emit ProtocolAvailable(rows > 0);
    });
    connect(Panel3, &TResultPanel::PointerReadout, &ctx, &TPageContext::StatusMessage);
}

TResultPages::~TResultPages() {
    Close();
}

void TResultPages::Open() {
    // Again at every command that needs the database: what was locked or away at the last try
    // is tried once more.
    Session.Open(Ctx.Paths.BasesDir);
    ShowProblems();
}

TMessage TResultPages::DatabaseProblem() {
    TResultsDatabase* db = Session.Database();
    if (!db || db->IsOpen())
        return {};
    if (!db->ErrorMessage().Id.empty())
        return db->ErrorMessage();
    return TMessage("IDS_ResultsDbError", {db->Settings().Where().toStdString()}, db->Error().toStdString());
}

void TResultPages::ShowProblems() {
    // Each page says for itself what is wrong with its table.
    for (TResultPage* page : Pages) {
        TResultsTable* table = Session.ProgramTable(page->DefIndex());
        if (!table)
            continue;
        page->ShowProblem({});
        const TMessage& why = table->ProblemMessage();
        if (table->State() == TTableState::Unavailable)
            // A lock is said in the user's language alone; other failures carry the engine's words.
            page->ShowProblem(TrFormat("IDS_ResultsTableUnavailable", {table->Name()}) + "\n" +
                              (why.Id == "IDS_ResultsDbLocked" ? MessageText(why) : table->Problem()));
        else if (table->State() == TTableState::ReadOnly)
            page->ShowProblem(why.Id.empty()
                                  ? TrFormat("IDS_ResultsTableReadOnly", {table->Name(), table->Problem()})
                                  : MessageText(why));
    }
}

void TResultPages::Close() {
    Panel3->Save();
    Panel3->Bind(nullptr);
    Active = nullptr;
    OnResultsPage = false;
    Session.Close();
}

int TResultPages::PageChange(QWidget* widget) {
    auto* page = qobject_cast<TResultPage*>(widget);
    OnResultsPage = page && (page == Pages[0] || page == Pages[1]);
    if (!OnResultsPage) {
        emit ProtocolAvailable(false);
        return 0;
    }
    if (Panel3->parentWidget() != page)
        static_cast<QVBoxLayout*>(page->layout())->addWidget(Panel3, 1);
    ShowTable(page);
    Panel3->show();
    Panel3->ShowCurrentCscan();
    emit ProtocolAvailable(Panel3->RowCount() > 0);
    return Panel3->RowCount();
}

void TResultPages::ShowTable(TResultPage* page) {
    Active = page;
    TResultsTable* table = Session.ProgramTable(page->DefIndex());
    // A table that cannot be read is never shown as an empty one: the panel stays off.
    bool usable = table && table->State() != TTableState::Unavailable;
    Panel3->Bind(usable ? table : nullptr);
    // Nor is one whose rows could not all be read shown as a shorter list. A filter the table
    // could not answer says so in the filter bar, which stays usable to change it.
    const TMessage failed = Panel3->LoadError();
    if (!failed.Id.empty() && !Panel3->Filtered()) {
        Panel3->Bind(nullptr);
        usable = false;
        page->ShowProblem(MessageText(failed));
    }
    Panel3->setEnabled(usable);
}

void TResultPages::RefreshResults() {
    if (!Active || !Session.Database())
        return;
    Panel3->Save();
    const TResultRow* current = Panel3->CurrentRow();
    int64_t seq = current ? current->Seq : -1;
    // A database locked or a server away at the last try is opened again.
    if (!Session.Open(Ctx.Paths.BasesDir)) {
        // The rows shown stay; the page says why they could not be read again.
        ShowProblems();
        Active->ShowProblem(MessageText(DatabaseProblem()));
        return;
    }
    ShowProblems();
    ShowTable(Active);
    Panel3->SelectSeq(seq);
}
