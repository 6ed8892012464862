#pragma once
// The application object: an error that escapes an event handler is shown in a message box
// instead of ending the program.
#include <QApplication>

class TKestaApplication : public QApplication {
public:
    TKestaApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
