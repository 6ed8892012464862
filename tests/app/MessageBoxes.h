#pragma once
// Answers the message boxes a test provokes and keeps what they said.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

class TMessageBoxes {
public:
    explicit TMessageBoxes(QMessageBox::StandardButton answer = QMessageBox::Ok) {
        Timer.setInterval(5);
        QObject::connect(&Timer, &QTimer::timeout, [this, answer] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (box && box->isVisible()) {
                    Captions << box->windowTitle();
                    Texts << box->text();
                    // A click, as the user gives it: the static helpers ask which button it was.
                    if (QAbstractButton* button = box->button(answer))
                        button->click();
                    else
                        box->done(answer);
                }
            }
        });
        Timer.start();
    }

    QStringList Captions;
    QStringList Texts;

private:
    QTimer Timer;
};
