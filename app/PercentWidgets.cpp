/*
 * Builds named progress bars fixed to a 0 to 100 range without text of their own, and
 * right-aligned labels to carry that text beside them.
 */
#include "PercentWidgets.h"

#include <QLabel>
#include <QProgressBar>

QProgressBar* MakePercentBar(QWidget* parent, const char* name) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setRange(0, 100);
    bar->setTextVisible(false);
    return bar;
}

QLabel* MakePercentLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}
