#pragma once
// The percentage bars and their right-aligned captions the progress windows are built from.
class QLabel;
class QProgressBar;
class QWidget;

QProgressBar* MakePercentBar(QWidget* parent, const char* name);
QLabel* MakePercentLabel(QWidget* parent, const char* name);
