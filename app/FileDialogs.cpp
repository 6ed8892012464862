/*
 * Builds and runs file dialogs from filters written as alternating "description|patterns" pairs.
 * NameFilters turns such a filter into Qt's syntax. DefaultExtension gives the dialog its suffix,
 * and ResolvePath anchors a stored relative path on base. PrepareFileDialog combines these so the
 * dialog opens in the current file's folder with that file selected. ChooseFile then runs the
 * dialog and returns the choice relative to the program folder.
 */
#include "FileDialogs.h"

#include "AppPaths.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

QString NameFilters(const QString& filter) {
    QStringList parts = filter.split('|');
    QStringList out;
    // Parts are read two at a time, so a trailing description without patterns is skipped. For
    // example, "Packages|*.pkg;*.zip" gives "Packages (*.pkg *.PKG *.zip *.ZIP)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
            patterns << p.toLower();
            if (p.toUpper() != p.toLower())
                patterns << p.toUpper();
        }
        patterns.removeDuplicates();
        out << parts[i] + " (" + patterns.join(' ') + ")";
    }
    return out.join(";;");
}

QString DefaultExtension(const QString& filter, const QString& given) {
    if (!given.isEmpty())
        return given;
    qsizetype star = filter.indexOf('*');
    // For example, "X|*.pkg" has its star at index 2, so mid(4, 3) gives "pkg". A filter without a
    // star gives an empty suffix.
    return star < 0 ? QString() : filter.mid(star + 2, 3);
}

QString ResolvePath(const QString& base, const QString& path) {
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    return QDir::cleanPath(QDir(base).absoluteFilePath(path));
}

void PrepareFileDialog(const QString& title, const QString& base, const QString& filter,
                       const QString& defaultExt, const QString& currentPath, QFileDialog& dialog) {
    dialog.setWindowTitle(title);
    dialog.setNameFilters(NameFilters(filter).split(";;"));
    QFileInfo current(ResolvePath(base, currentPath));
    // An empty current path opens at base itself, with no file selected.
    dialog.setDirectory(currentPath.isEmpty() ? base : current.absolutePath());
    dialog.selectFile(current.fileName());
    dialog.setDefaultSuffix(DefaultExtension(filter, defaultExt));
}

QString ChooseFile(const QString& title, const QString& base, const QString& filter,
                   const QString& currentPath, QFileDialog& dialog, const QString& programDir,
                   const std::function<bool(QFileDialog&)>& run) {
    PrepareFileDialog(title, base, filter, {}, currentPath, dialog);
    bool chosen = run ? run(dialog) : dialog.exec() == QDialog::Accepted;
    if (!chosen || dialog.selectedFiles().isEmpty())
        return currentPath;
    return ToProgramRelative(dialog.selectedFiles().first(), programDir);
}
