#pragma once
// A logout, a shutdown or Ctrl+C in the terminal ends the program the way closing its window
// does: settings and the simulated detector are saved, the detector is released.
class QWidget;

// From now on SIGTERM, SIGINT and SIGHUP no longer end the process at once; call first thing.
void CatchTerminationSignals();
// Such a signal, also one caught before this call, closes window once the event loop runs.
void CloseOnTerminationSignals(QWidget* window);
