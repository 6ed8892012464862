#pragma once
// Small builders the pages share, so their controls look and behave alike.
#include <QString>

#include <initializer_list>
#include <utility>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;
class QToolButton;
class QWidget;

// Qt widgets have no tag of their own; pages and persisted edits carry it as this property.
inline constexpr const char* TagProperty = "Tag";
// Edits and check boxes with this tag keep their contents in the settings file.
inline constexpr int PersistTag = 33;

QToolButton* AddToolButton(QToolBar* bar, const char* name);
// A right-aligned, selectable value beside a caption.
QLabel* ValueLabel(QWidget* parent, const char* name);
// Caption beside value, one row each; the captions are named for their text identifiers.
void CaptionedRows(QWidget* box, std::initializer_list<std::pair<const char*, QWidget*>> rows);
// An edit whose text is kept in the settings file.
QLineEdit* PersistedEdit(QWidget* parent, const char* name, const QString& text);
// A button for a production operation that comes with a later version; shown so the page is complete.
QPushButton* LaterButton(QWidget* parent, const char* name, const QString& text);
