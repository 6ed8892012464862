#include "WindowPrompter.h"

#include "Texts.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QMessageBox>

void TWindowPrompter::ShowErrorText(const QString& text) {
    QMessageBox::critical(Parent, Tr("IDS_MainCaption"), text);
}

void TWindowPrompter::ShowError(const TMessage& message) {
    ShowErrorText(MessageText(message));
}

void TWindowPrompter::ShowInfo(const TMessage& message) {
    QMessageBox::information(Parent, Tr("IDS_MainCaption"), MessageText(message));
}

bool TWindowPrompter::AskOkCancel(const TMessage& message) {
    return QMessageBox::question(Parent, Tr("IDS_MainCaption"), MessageText(message),
                                 QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

bool TWindowPrompter::AskUpdate(const TMessage& message, bool& keepData) {
    QMessageBox box(QMessageBox::Question, Tr("IDS_MainCaption"), MessageText(message),
                    QMessageBox::Ok | QMessageBox::Cancel, Parent);
    auto* keep = new QCheckBox(Tr("IDS_KeepSettings"), &box);
    keep->setObjectName("SaveArcsSettings");
    keep->setChecked(keepData);
    box.setCheckBox(keep);
    bool ok = box.exec() == QMessageBox::Ok;
    keepData = keep->isChecked();
    return ok;
}

void TWindowPrompter::SetItemProgress(int percent) {
    if (Item)
        Item(percent);
}

void TWindowPrompter::SetTotalProgress(int percent) {
    if (Total)
        Total(percent);
}

void TWindowPrompter::Pump() {
    QCoreApplication::processEvents();
}

void TWindowPrompter::SetProgressSink(std::function<void(int)> item, std::function<void(int)> total) {
    Item = std::move(item);
    Total = std::move(total);
}
