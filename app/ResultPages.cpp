#include "ResultPages.h"

#include "Texts.h"
#include "WidgetHelpers.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

TResultPage::TResultPage(const char* name, int tag, QWidget* parent) : QWidget(parent), PageTag(tag) {
    setObjectName(name);
    setProperty(TagProperty, tag);
    new QVBoxLayout(this);
}

TResultsPanel::TResultsPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("Panel3");
    ResultsPlaceholder = new QLabel(this);
    ResultsPlaceholder->setObjectName("ResultsPlaceholder");
    ResultsPlaceholder->setAlignment(Qt::AlignCenter);
    ResultsPlaceholder->setWordWrap(true);
    ResultsPlaceholder->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ResultsPlaceholder);
    ApplyTexts();
}

void TResultsPanel::Attach(TResultPage* page) {
    if (parentWidget() != page)
        page->layout()->addWidget(this);
    show();
}

void TResultsPanel::ApplyTexts() {
    ResultsPlaceholder->setText(Tr("IDS_ResultsPlaceholder"));
}

void TResultsPanel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        ApplyTexts();
    QWidget::changeEvent(event);
}
