/*
 * A modal OK/Cancel question with a keep-data box. Accepted holds the answer, and only the OK
 * button's slot sets it to true. showEvent resets the box and Accepted at every showing, so Esc,
 * the close box or an earlier showing leave Ask returning false. Ask replaces the label and the
 * box caption before each run.
 */
#include "UpdateProgForm.h"

#include "Texts.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TUpdateProgForm::TUpdateProgForm(QWidget* parent) : QDialog(parent) {
    setObjectName("UpdateProgForm");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setWordWrap(true);
    Label1->setMinimumWidth(340);
    // This caption is replaced by Ask's boxCaption at every question.
    SaveArcsSettings = new QCheckBox(QString::fromUtf8("Сохранить настройки и результаты"), this);
    SaveArcsSettings->setObjectName("SaveArcsSettings");
    SaveArcsSettings->setChecked(true);
    OKBut = new QPushButton(this);
    OKBut->setObjectName("OKBut");
    OKBut->setDefault(true);
    CancelBut = new QPushButton(this);
    CancelBut->setObjectName("CancelBut");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBut);
    buttons->addWidget(CancelBut);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addSpacing(8);
    layout->addWidget(SaveArcsSettings);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // The dialog takes its layout's size hint and cannot be resized, so it follows the length of
    // the text.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Accepted is set before accept() so it already holds the answer when exec returns.
    connect(OKBut, &QPushButton::clicked, this, [this] {
        Accepted = true;
        accept();
    });
    connect(CancelBut, &QPushButton::clicked, this, [this] {
        Accepted = false;
        reject();
    });
    ApplyTexts();
}

void TUpdateProgForm::ApplyTexts() {
    // The buttons speak the language of the rest of the window, as the standard ones of message
    // boxes do.
    OKBut->setText(Tr("IDS_ButtonOk"));
    CancelBut->setText(Tr("IDS_ButtonCancel"));
}

void TUpdateProgForm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        ApplyTexts();
    QDialog::changeEvent(event);
}

void TUpdateProgForm::showEvent(QShowEvent* event) {
    // Every showing starts ticked and undecided: the close box and Esc decline.
    SaveArcsSettings->setChecked(true);
    Accepted = false;
    // The title is set at every showing rather than in ApplyTexts.
    setWindowTitle(Tr("IDS_MainCaption"));
    QDialog::showEvent(event);
}

bool TUpdateProgForm::Ask(const QString& text, const QString& boxCaption) {
    Label1->setText(text);
    SaveArcsSettings->setText(boxCaption);
    // exec's return value is not used; Accepted carries the answer, because only the OK slot sets
    // it.
    exec();
    return Accepted;
}
