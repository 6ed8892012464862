/*
 * Small factories that each create a widget, give it an object name and common settings, and hand
 * it back or place it for the caller.
 */
#include "WidgetHelpers.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

QToolButton* AddToolButton(QToolBar* bar, const char* name) {
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setIconSize(QSize(32, 32));
    bar->addWidget(b);
    return b;
}

QLabel* ValueLabel(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setMinimumWidth(80);
    return l;
}

// Rows are numbered from 0. Each caption label gets the caption string as its object name but no
// text, and its value widget goes into column 1.
void CaptionedRows(QWidget* box, std::initializer_list<std::pair<const char*, QWidget*>> rows) {
    auto* grid = new QGridLayout(box);
    int r = 0;
    for (auto [caption, value] : rows) {
        auto* l = new QLabel(box);
        l->setObjectName(caption);
        grid->addWidget(l, r, 0);
        grid->addWidget(value, r++, 1);
    }
}

QLineEdit* PersistedEdit(QWidget* parent, const char* name, const QString& text) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    e->setProperty(TagProperty, PersistTag);
    return e;
}

// The button is created disabled; the caller has to enable it.
QPushButton* LaterButton(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setEnabled(false);
    return b;
}
