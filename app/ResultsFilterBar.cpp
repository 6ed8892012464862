/*
 * Builds the bar above the results grid: a search text, two dates, a device serial and a "no
 * conclusion" check on two lines, with a count label and a hidden problem line below them. Typing
 * restarts the single-shot Pause timer; its timeout, Return, the check box and Escape all end in
 * ApplyNow. ApplyNow reads the fields into a TResultsFilter, shows a problem for a date it cannot
 * read, and emits FilterChanged only when the filter differs from Current. The owner answers with
 * ShowCount or ShowProblem; Found and Total keep the last count so it can be shown again after a
 * language change or an unchanged filter.
 */
#include "ResultsFilterBar.h"

#include "Texts.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <algorithm>

namespace {

// Field by field, all five fields: an unchanged filter emits nothing and so costs no query.
bool SameFilter(const TResultsFilter& a, const TResultsFilter& b) {
    return a.Search == b.Search && a.From == b.From && a.To == b.To && a.Device == b.Device &&
           a.NoConclusion == b.NoConclusion;
}

// A named line edit owned by parent, with the clear button whose click counts as an edit.
QLineEdit* Edit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setClearButtonEnabled(true);
    return edit;
}

// The label's buddy takes the focus when the label's shortcut key is pressed; the texts come in
// ApplyTexts.
QLabel* Caption(QWidget* parent, const char* name, QWidget* buddy) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setBuddy(buddy);
    return label;
}

} // namespace

TResultsFilterBar::TResultsFilterBar(QWidget* parent) : QWidget(parent), Pause(new QTimer(this)) {
    setObjectName("FilterBar");
    SearchEdit = Edit(this, "FilterSearchEdit");
    FromEdit = Edit(this, "FilterFromEdit");
    ToEdit = Edit(this, "FilterToEdit");
    DeviceEdit = Edit(this, "FilterDeviceEdit");
    // Serials are numbers; anything else could never match.
    DeviceEdit->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d{0,9}"), DeviceEdit));
    NoConclusionCheck = new QCheckBox(this);
    NoConclusionCheck->setObjectName("FilterNoConclusionCheck");
    SearchLabel = Caption(this, "FilterSearchLabel", SearchEdit);
    FromLabel = Caption(this, "FilterFromLabel", FromEdit);
    ToLabel = Caption(this, "FilterToLabel", ToEdit);
    DeviceLabel = Caption(this, "FilterDeviceLabel", DeviceEdit);
    CountLabel = new QLabel(this);
    CountLabel->setObjectName("FilterCountLabel");
    CountLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    CountLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    ProblemLabel = new QLabel(this);
    ProblemLabel->setObjectName("FilterProblemLabel");
    ProblemLabel->setWordWrap(true);
    ProblemLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ProblemLabel->hide();

    // Two lines: the text with the count, then the dates and the device. One line of all of them
    // would be wider than the window may be on a 1024x768 screen.
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    auto* first = new QHBoxLayout;
    auto* second = new QHBoxLayout;
    // FitWidth takes the spacing of this line for both lines.
    Fields = first;
    rows->addLayout(first);
    rows->addLayout(second);
    // Horizontally the bar's size hint is ignored; the minimum width FitWidth sets is what holds
    // the fields' room.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    rows->addWidget(ProblemLabel);
    first->addWidget(SearchLabel);
    first->addWidget(SearchEdit, 1);
    first->addWidget(NoConclusionCheck);
    first->addWidget(CountLabel);
    second->addWidget(FromLabel);
    second->addWidget(FromEdit);
    second->addWidget(ToLabel);
    second->addWidget(ToEdit);
    second->addWidget(DeviceLabel);
    second->addWidget(DeviceEdit);
    second->addStretch(1);
    // Tab goes through the four edits to the check box; the panel carries it on from the check box
    // to the grid.
    setTabOrder(SearchEdit, FromEdit);
    setTabOrder(FromEdit, ToEdit);
    setTabOrder(ToEdit, DeviceEdit);
    setTabOrder(DeviceEdit, NoConclusionCheck);

    // Each key typed would otherwise query the database; the rows follow once typing pauses.
    Pause->setSingleShot(true);
    Pause->setInterval(PauseMs);
    connect(Pause, &QTimer::timeout, this, &TResultsFilterBar::ApplyNow);
    for (QLineEdit* edit : {SearchEdit, FromEdit, ToEdit, DeviceEdit}) {
        // Also the edit's clear button.
        connect(edit, &QLineEdit::textEdited, Pause, qOverload<>(&QTimer::start));
        connect(edit, &QLineEdit::returnPressed, this, &TResultsFilterBar::ApplyNow);
    }
    connect(FromEdit, &QLineEdit::textChanged, this, &TResultsFilterBar::MarkDates);
    connect(ToEdit, &QLineEdit::textChanged, this, &TResultsFilterBar::MarkDates);
    // A tick is one deliberate change, applied at once without the pause.
    connect(NoConclusionCheck, &QCheckBox::toggled, this, &TResultsFilterBar::ApplyNow);

    auto* clear = new QAction(this);
    clear->setObjectName("FilterClearAction");
    clear->setShortcut(QKeySequence(Qt::Key_Escape));
    // Escape clears only while the focus is inside the bar, so it does not reach other widgets'
    // Escape; Find works anywhere in the window.
    clear->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(clear, &QAction::triggered, this, &TResultsFilterBar::Clear);
    addAction(clear);
    auto* find = new QAction(this);
    find->setObjectName("FilterFindAction");
    find->setShortcut(QKeySequence::Find);
    find->setShortcutContext(Qt::WindowShortcut);
    connect(find, &QAction::triggered, this, [this] {
        SearchEdit->setFocus(Qt::ShortcutFocusReason);
        SearchEdit->selectAll();
    });
    addAction(find);
    ApplyTexts();
}

void TResultsFilterBar::ApplyTexts() {
    SearchLabel->setText(Tr("IDS_FilterSearch"));
    SearchEdit->setPlaceholderText(Tr("IDS_FilterSearchHint"));
    FromLabel->setText(Tr("IDS_FilterFrom"));
    ToLabel->setText(Tr("IDS_FilterTo"));
    for (QLineEdit* edit : {FromEdit, ToEdit})
        edit->setPlaceholderText(Tr("IDS_FilterDateHint"));
    DeviceLabel->setText(Tr("IDS_FilterDevice"));
    NoConclusionCheck->setText(Tr("IDS_FilterNoConclusion"));
    // Room for the widest date and for the count of a full table, whatever is shown now.
    const int dateWidth = FromEdit->fontMetrics().horizontalAdvance(Tr("IDS_FilterDateHint") + "00") + 32;
    FromEdit->setMinimumWidth(dateWidth);
    ToEdit->setMinimumWidth(dateWidth);
    DeviceEdit->setMinimumWidth(DeviceEdit->fontMetrics().horizontalAdvance("000000") + 32);
    SearchEdit->setMinimumWidth(SearchEdit->fontMetrics().horizontalAdvance(QString(14, 'x')));
    CountLabel->setMinimumWidth(
        CountLabel->fontMetrics().horizontalAdvance(TrFormat("IDS_FilterCount", {"000 000", "000 000"})));
    // A hidden bar gets its width in showEvent instead, once polished.
    if (isVisible())
        FitWidth();
    // Found is -1 until a count is shown and after a problem that leaves no rows; only a real
    // count is shown again in the new language.
    if (Found >= 0)
        ShowCount(Found, Total);
}

void TResultsFilterBar::FitWidth() {
    // What the fields need, counted once they are polished for the screen: the window takes its
    // first size before that, and must not take it from unpolished measures. The problem line
    // wraps instead of widening the bar.
    auto line = [this](std::initializer_list<QWidget*> widgets) {
        int width = 0;
        for (QWidget* w : widgets)
            width += qobject_cast<QLineEdit*>(w) ? w->minimumWidth()
                                                 : std::max(w->minimumWidth(), w->sizeHint().width());
        // One gap between neighbours, a negative spacing counting as none: with spacing 6 the
        // first line's four widgets add 3 × 6 = 18.
        return width + int(widgets.size() - 1) * std::max(0, Fields->spacing());
    };
    setMinimumWidth(std::max(line({SearchLabel, SearchEdit, NoConclusionCheck, CountLabel}),
                             line({FromLabel, FromEdit, ToLabel, ToEdit, DeviceLabel, DeviceEdit})));
}

void TResultsFilterBar::showEvent(QShowEvent* event) {
    FitWidth();
    QWidget::showEvent(event);
}

void TResultsFilterBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        ApplyTexts();
    QWidget::changeEvent(event);
}

// An empty field is no bound: true with a null date. Only ten characters are read; a dot at index
// 2 picks "dd.MM.yyyy", anything else "yyyy-MM-dd". An impossible day leaves the date invalid and
// returns false.
bool TResultsFilterBar::ParseDate(const QString& text, QDate& date) {
    const QString t = text.trimmed();
    date = QDate();
    if (t.isEmpty())
        return true;
    if (t.size() != 10)
        return false;
    date = QDate::fromString(t, t[2] == u'.' ? QStringLiteral("dd.MM.yyyy") : QStringLiteral("yyyy-MM-dd"));
    return date.isValid();
}

bool TResultsFilterBar::ReadFilter(TResultsFilter& filter, QString& why) const {
    // Built aside, so a bad date leaves the caller's filter as it was.
    TResultsFilter f;
    f.Search = SearchEdit->text().trimmed();
    for (auto [edit, date] : {std::pair{FromEdit, &f.From}, std::pair{ToEdit, &f.To}})
        if (!ParseDate(edit->text(), *date)) {
            why = TrFormat("IDS_FilterBadDate", {edit->text().trimmed(), Tr("IDS_FilterDateHint")});
            return false;
        }
    bool ok = false;
    // The validator lets only digits in; empty text fails the conversion and gives -1, meaning no
    // device.
    const qlonglong device = DeviceEdit->text().trimmed().toLongLong(&ok);
    f.Device = ok ? device : -1;
    f.NoConclusion = NoConclusionCheck->isChecked();
    filter = f;
    return true;
}

void TResultsFilterBar::MarkDates() {
    // A date that is no date is shown as such while it is typed; the rows keep the last filter.
    for (QLineEdit* edit : {FromEdit, ToEdit}) {
        QDate date;
        // Fewer than ten characters are taken as still being typed, and are not marked.
        const bool bad = !ParseDate(edit->text(), date) && edit->text().trimmed().size() >= 10;
        QPalette palette = edit->palette();
        // A good date goes back to the bar's own text colour.
        palette.setColor(QPalette::Text, bad ? QColor(Qt::red) : this->palette().color(QPalette::Text));
        edit->setPalette(palette);
    }
}

void TResultsFilterBar::ApplyNow() {
    // Stops a pending pause, so that Return followed by the timeout does not apply twice.
    Pause->stop();
    TResultsFilter filter;
    QString why;
    if (!ReadFilter(filter, why)) {
        ShowProblem(why);
        return;
    }
    // Compared with the last emitted filter, not with the fields, so retyping the same text
    // queries nothing.
    if (SameFilter(filter, Current)) {
        // Still the rows shown; only a problem text said before goes.
        if (Found >= 0)
            ShowCount(Found, Total);
        return;
    }
    Current = filter;
    emit FilterChanged(Current);
}

void TResultsFilterBar::Clear() {
    for (QLineEdit* edit : {SearchEdit, FromEdit, ToEdit, DeviceEdit})
        edit->clear();
    // Without the blocker, unchecking would apply through toggled before ApplyNow; here it applies
    // once, all fields cleared.
    const QSignalBlocker quiet(NoConclusionCheck);
    NoConclusionCheck->setChecked(false);
    ApplyNow();
}

void TResultsFilterBar::ShowCount(int64_t found, int64_t total) {
    // Kept for ApplyTexts and ApplyNow to show again.
    Found = found;
    Total = total;
    // The language's own way of writing numbers ("48 210", "48,210"), not the desktop's.
    const QLocale numbers(Tr("IDS_NumberLocale"));
    CountLabel->setText(TrFormat("IDS_FilterCount",
                                 {numbers.toString(qlonglong(found)), numbers.toString(qlonglong(total))}));
    // A count replaces any problem shown.
    ProblemLabel->hide();
}

void TResultsFilterBar::ShowProblem(const QString& text, bool noRows) {
    // With no rows shown the old count would be wrong, so it is forgotten; otherwise it stays
    // beside the problem, as the rows shown did not change.
    if (noRows) {
        Found = Total = -1;
        CountLabel->clear();
    }
    ProblemLabel->setText(text);
    ProblemLabel->show();
}
