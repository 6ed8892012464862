#pragma once
// File dialogs that open where the user last was. Chosen paths are kept relative to the program's
// folder, so a portable installation can move with its settings.
#include <QString>

#include <functional>

class QFileDialog;

// "(*.pkg)|*.PKG" -> "(*.pkg) (*.pkg *.PKG)": names of both cases match on case-sensitive systems.
QString NameFilters(const QString& filter);
// The given extension, or the three characters after the first "*" and the one behind it.
QString DefaultExtension(const QString& filter, const QString& given = {});

// Absolute paths stay; relative ones are taken from base.
QString ResolvePath(const QString& base, const QString& path);

void PrepareFileDialog(const QString& title, const QString& base, const QString& filter,
                       const QString& defaultExt, const QString& currentPath, QFileDialog& dialog);

// Runs the dialog (exec by default); the chosen file relative to programDir, or currentPath
// unchanged when cancelled.
QString ChooseFile(const QString& title, const QString& base, const QString& filter,
                   const QString& currentPath, QFileDialog& dialog, const QString& programDir,
                   const std::function<bool(QFileDialog&)>& run = {});
