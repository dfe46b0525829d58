// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/FileDialogs.h"

#include "base/Files.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>
#include <QRegularExpression>

#include <map>
#include <vector>

namespace {
constexpr const char* kFoldersFile = "TarvicFolders.txt";
constexpr int kFoldersFileMax = 64 * 1024;
// The filter a save dialog was left with, beside its folder.
constexpr const char* kFilterKeySuffix = " (filter)";

// The remembered folders: one "title<TAB>folder" line per dialog.
std::map<QString, QString> ReadFolders(const std::string& startDirectory)
{
    std::map<QString, QString> folders;
    std::vector<uint8_t> bytes;
    std::string why;
    if (KindOfPath(startDirectory + "/" + kFoldersFile) != PathKind::Regular ||
        !ReadFileStart(startDirectory + "/" + kFoldersFile, kFoldersFileMax, bytes, why))
        return folders;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int tab = line.indexOf(QLatin1Char('\t'));
        if (tab > 0)
            folders[line.left(tab)] = line.mid(tab + 1);
    }
    return folders;
}
}  // namespace

QStringList NameFilters(const CFileQuery& query)
{
    // The patterns a description names itself ("BIN *.bin") are said once, in
    // the brackets; "*.*" means every file, with or without a dot.
    static const QRegularExpression kPatternWord(QStringLiteral("\\*\\.[^\\s;,]*"));
    static const QRegularExpression kLooseSeparators(QStringLiteral("\\s*[;,](\\s*[;,])*\\s*"));
    QStringList filters;
    for (const CFileFilter& filter : query.filters) {
        QStringList patterns;
        for (const QString& piece : QString::fromStdString(filter.patterns).split(QLatin1Char(';'))) {
            const QString pattern = piece.trimmed();
            if (!pattern.isEmpty())
                patterns << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
        }
        QString name = QString::fromStdString(filter.description);
        name.remove(kPatternWord);
        name.replace(kLooseSeparators, QStringLiteral(", "));
        name = name.simplified();
        while (name.endsWith(QLatin1Char(',')))
            name.chop(1);
        while (name.startsWith(QLatin1Char(',')))
            name = name.mid(1).trimmed();
        filters << (name.isEmpty() ? patterns.join(' ') : QStringLiteral("%1 (%2)").arg(name, patterns.join(' ')));
    }
    return filters;
}

QString RememberedValue(const std::string& startDirectory, const std::string& key)
{
    const std::map<QString, QString> values = ReadFolders(startDirectory);
    const auto found = values.find(QString::fromStdString(key));
    return found == values.end() ? QString() : found->second;
}

void RememberValue(const std::string& startDirectory, const std::string& name, const QString& value)
{
    std::map<QString, QString> folders = ReadFolders(startDirectory);
    const QString key = QString::fromStdString(name);
    if (key.contains(QLatin1Char('\t')) || key.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\n')))
        return;
    if (folders[key] == value)
        return;
    folders[key] = value;
    QString text;
    for (const auto& [name, path] : folders)
        text += name + QLatin1Char('\t') + path + QLatin1Char('\n');
    const QByteArray bytes = text.toUtf8();
    std::string why;
    // A folder that cannot be remembered costs only the convenience.
    WriteWholeFile(startDirectory + "/" + kFoldersFile,
                   {{reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())}}, why);
}

QString RememberedFolder(const std::string& startDirectory, const std::string& title)
{
    const QString folder = RememberedValue(startDirectory, title);
    return folder.isEmpty() || !QDir(folder).exists() ? QString() : folder;
}

void RememberFolder(const std::string& startDirectory, const std::string& title, const QString& folder)
{
    RememberValue(startDirectory, title, folder);
}

QString ExtensionOfFilter(const CFileQuery& query, const QString& nameFilter)
{
    const int index = int(NameFilters(query).indexOf(nameFilter));
    if (index < 0)
        return QString::fromStdString(query.defaultExt);
    const QString first = QString::fromStdString(query.filters[size_t(index)].patterns).section(QLatin1Char(';'), 0, 0).trimmed();
    // "*.png" names one; "*", "*.*" and "*.p?g" leave the default.
    static const QRegularExpression kOneExtension(QStringLiteral("^\\*\\.([A-Za-z0-9_]+)$"));
    const QRegularExpressionMatch match = kOneExtension.match(first);
    return match.hasMatch() ? match.captured(1) : QString::fromStdString(query.defaultExt);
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

namespace {

// The list's columns as wide as what they show, each time a folder's list
// has been read (the dialog reads it in a thread of its own): the names,
// sizes and dates whole, without dragging the column edges.
void SizeColumnsToContents(QFileDialog& dialog)
{
    auto* model = dialog.findChild<QFileSystemModel*>();
    auto* list = dialog.findChild<QTreeView*>("treeView");
    if (!model || !list)
        return;                              // the desktop's own dialog sizes its columns itself
    QObject::connect(model, &QFileSystemModel::directoryLoaded, list, [list] {
        for (int column = 0; column < list->header()->count(); ++column)
            list->resizeColumnToContents(column);
    });
}

}  // namespace

std::optional<std::string> RunFileDialog(QWidget* parent, const CFileQuery& query, FileDialogKind kind,
                                         const std::string& startDirectory)
{
    const QString remembered = RememberedFolder(startDirectory, query.title);
    QFileDialog dialog(parent, QString::fromStdString(query.title),
                       remembered.isEmpty() ? StartDirectory(query, startDirectory) : remembered);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setNameFilters(NameFilters(query));
    const std::string filterKey = query.title + kFilterKeySuffix;
    if (kind == FileDialogKind::Save) {
        const QString lastFilter = RememberedValue(startDirectory, filterKey);
        if (NameFilters(query).contains(lastFilter))
            dialog.selectNameFilter(lastFilter);
    }
    // Room for the names, the sizes and the dates without cutting them.
    dialog.resize(dialog.sizeHint().expandedTo(QSize(860, 520)));
    SizeColumnsToContents(dialog);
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
    if (!startDirectory.empty())
        RememberFolder(startDirectory, query.title, QFileInfo(dialog.selectedFiles().first()).absolutePath());
    if (kind == FileDialogKind::Open)
        return chosen;
    if (!startDirectory.empty())
        RememberValue(startDirectory, filterKey, dialog.selectedNameFilter());
    // A name typed without an extension takes the one of the filter chosen
    // ("PNG" saves misifu2 as misifu2.png); only a name that names nothing
    // yet gets one (the dialog's own suffix would turn /dev/null into
    // /dev/null.bin).
    return SaveNameOf(chosen, ExtensionOfFilter(query, dialog.selectedNameFilter()).toStdString());
}
