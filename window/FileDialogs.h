// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The open and save dialogs of CFileQuery on screen.

#include "base/FrontEnd.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

class QWidget;

enum class FileDialogKind { Open, Save };

// "SNAP *.snap" with "*.snap" becomes "SNAP (*.snap)": the patterns are
// named once, in the brackets. Patterns separated by ';' (blanks and empty
// pieces allowed) become a blank-separated list; "*.*" becomes "*".
QStringList NameFilters(const CFileQuery& query);

// The query's start directory ("zx-data", "ROMS", "mmc-backup") in the
// program's start directory, wherever an earlier dialog left the current one,
// so that a snapshot lands in zx-data unless the user goes elsewhere. A
// query without one, or naming one that does not exist, starts in the
// current directory: the folder of the file chosen last.
QString StartDirectory(const CFileQuery& query, const std::string& startDirectory);

// What the window remembers across runs, in TarvicFolders.txt of the start
// directory, one value a key: the folder each file dialog (by its title)
// chose from last, the filter a save dialog was left with, the image
// sequence's source folder. Empty when nothing is known.
QString RememberedValue(const std::string& startDirectory, const std::string& key);
void RememberValue(const std::string& startDirectory, const std::string& key, const QString& value);
// A remembered folder; empty also when it is gone.
QString RememberedFolder(const std::string& startDirectory, const std::string& title);
void RememberFolder(const std::string& startDirectory, const std::string& title, const QString& folder);

// The extension a save gives a name typed without one, by the filter chosen
// ("PNG (*.png)" gives "png"); the query's default for a filter of every file.
QString ExtensionOfFilter(const CFileQuery& query, const QString& nameFilter);

// The chosen path, or nothing when the user cancelled. The dialog opens in
// the folder it was left in last, else in the query's start directory; a
// save dialog with the filter it was left with.
std::optional<std::string> RunFileDialog(QWidget* parent, const CFileQuery& query, FileDialogKind kind,
                                         const std::string& startDirectory);
