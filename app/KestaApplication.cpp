/*
 * Every event passes through a handler that catches TKestaError and standard exceptions, shows
 * their text in a critical box over the active window, and reports the event as unhandled.
 */
#include "KestaApplication.h"

#include "Error.h"
#include "Texts.h"

#include <QMessageBox>

TKestaApplication::TKestaApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TKestaApplication::notify(QObject* receiver, QEvent* event) {
    QString text;
    try {
        return QApplication::notify(receiver, event);
    } catch (const TKestaError& e) {
        text = MessageText(e.Message);
    } catch (const std::exception& e) {
        text = QString::fromLocal8Bit(e.what());
    }
    QMessageBox::critical(activeWindow(), applicationDisplayName(), text);
    return false;
}
