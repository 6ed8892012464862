#pragma once
// Accepts the update dialog with its box as it stands, and keeps its texts.
#include "UpdateProgForm.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

class TAcceptUpdate {
public:
    TAcceptUpdate() {
        Timer.setInterval(5);
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* form = qobject_cast<TUpdateProgForm*>(w);
                if (form && form->isVisible()) {
                    Texts << form->Label1->text();
                    form->OKBut->click();
                }
            }
        });
        Timer.start();
    }
    QStringList Texts;

private:
    QTimer Timer;
};
