// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/FileDialogs.h"

#include "app/Files.h"

#include <QDir>
#include <QFileDialog>

QStringList NameFilters(const CFileQuery& query)
{
    QStringList filters;
    for (const CFileFilter& filter : query.filters) {
        QStringList patterns;
        for (const QString& piece : QString::fromStdString(filter.patterns).split(QLatin1Char(';'))) {
            const QString pattern = piece.trimmed();
            if (!pattern.isEmpty())
                patterns << pattern;
        }
        filters << QStringLiteral("%1 (%2)").arg(QString::fromStdString(filter.description), patterns.join(' '));
    }
    return filters;
}

QString StartDirectory(const CFileQuery& query, const std::string& startDirectory)
{
    const QDir current = QDir::current();
    if (query.initialDir.empty())
        return current.absolutePath();
    const QDir start(startDirectory.empty() ? current.absolutePath() : QString::fromStdString(startDirectory));
    const QString wanted = start.absoluteFilePath(QString::fromStdString(query.initialDir));
    return QDir(wanted).exists() ? QDir::cleanPath(wanted) : current.absolutePath();
}

std::optional<std::string> RunFileDialog(QWidget* parent, const CFileQuery& query, FileDialogKind kind,
                                         const std::string& startDirectory)
{
    QFileDialog dialog(parent, QString::fromStdString(query.title), StartDirectory(query, startDirectory));
    dialog.setNameFilters(NameFilters(query));
    if (kind == FileDialogKind::Open) {
        dialog.setDefaultSuffix(QString::fromStdString(query.defaultExt));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(query.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);   // save dialogs replace without asking
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const std::string chosen = dialog.selectedFiles().first().toStdString();
    // A save adds the default extension only to a name that names nothing yet
    // (the dialog's own suffix would turn /dev/null into /dev/null.bin).
    return kind == FileDialogKind::Open ? chosen : SaveNameOf(chosen, query.defaultExt);
}
