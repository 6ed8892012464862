#pragma once
// The program's own pictures, painted rather than loaded so they scale and need no files.
// Tool bar icons are looked up by the names of the image list tables.
#include <QIcon>
#include <QPixmap>
#include <QStringList>

QPixmap DrawIcon(const QString& name, int size = 32);
// One 32 x 32 image per name, in table order.
QList<QPixmap> BuildImageList(const QStringList& names);
// The detector as the progress and about windows show it.
QPixmap DrawDetectorPicture(int width, int height);
// The icon of every clickable tool button: its disabled look is the image greyed and faded, so
// a button that cannot be pressed never looks as if it could.
QIcon ToolIcon(const QPixmap& normal);
// The connection lamp: a button that is never enabled and whose colour is the state, so both
// looks show the lamp as it is.
QIcon IndicatorIcon(const QPixmap& lamp);

extern const QStringList MainToolImageNames;
extern const QStringList MainToolDisabledImageNames;
extern const QStringList ProgramImageNames;
extern const QStringList ProgDisImageNames;
