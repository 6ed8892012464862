/*
 * Builds the fixed-size About dialog: a white panel with a 96-pixel detector picture, the program
 * name in an enlarged bold font and a link to CompanyUrl, above an OK button that accepts. The
 * title and name come from Tr. They are set once the labels exist, again on every show and again
 * on each language change, so an open or reopened dialog follows the current language. Activating
 * the link opens CompanyUrl in the system's default handler.
 */
#include "AboutForm.h"

#include "Icons.h"
#include "Texts.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
    setObjectName("AboutForm");
    // CustomizeWindowHint with only the title and close hints leaves out the minimize and maximize
    // buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* panel = new QWidget(this);
    panel->setObjectName("Panel1");
    // Without automatic filling the palette's white Window colour would not be painted, and the
    // panel would show the dialog's own background.
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    panel->setPalette(white);

    AboutImg = new QLabel(panel);
    AboutImg->setObjectName("AboutImg");
    AboutImg->setPixmap(DrawDetectorPicture(96, 96));
    ProgNameLabel = new QLabel(panel);
    ProgNameLabel->setObjectName("ProgNameLabel");
    QFont big = ProgNameLabel->font();
    // Six points above the inherited size, so the name grows with the system font instead of using
    // a fixed size.
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    ProgNameLabel->setFont(big);
    LabelCompanyLink = new QLabel(panel);
    LabelCompanyLink->setObjectName("LabelCompanyLink");
    // The same URL fills both %1 places, so the label shows the address it opens.
    LabelCompanyLink->setText(QString("<a href=\"%1\">%1</a>").arg(CompanyUrl));
    LabelCompanyLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    LabelCompanyLink->setCursor(Qt::PointingHandCursor);
    connect(LabelCompanyLink, &QLabel::linkActivated, this, &TAboutForm::LabelCompanyLinkClick);

    auto* text = new QVBoxLayout;
    text->addStretch();
    text->addWidget(ProgNameLabel);
    text->addWidget(LabelCompanyLink);
    text->addStretch();
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->addWidget(AboutImg);
    panelLayout->addSpacing(12);
    panelLayout->addLayout(text);

    OkButton = new QPushButton("OK", this);
    OkButton->setObjectName("OkButton");
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    layout->addLayout(buttons);
    // SetFixedSize pins the dialog to the layout's size hint: the user cannot resize it, and it
    // re-fits when the texts change length.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    ApplyTexts();
}

void TAboutForm::ApplyTexts() {
    setWindowTitle(Tr("IDS_AboutCaption"));
    ProgNameLabel->setText(Tr("IDS_AboutProgName"));
}

void TAboutForm::showEvent(QShowEvent* event) {
    // Texts are set before the base show so the first painted frame already carries them.
    ApplyTexts();
    QDialog::showEvent(event);
}

void TAboutForm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        ApplyTexts();
    QDialog::changeEvent(event);
}

void TAboutForm::LabelCompanyLinkClick() {
    // The link text passed by the signal is ignored; the constant is opened.
    QDesktopServices::openUrl(QUrl(CompanyUrl));
}
