// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The open and save dialogs of CFileQuery on screen.

#include "app/FrontEnd.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

class QWidget;

enum class FileDialogKind { Open, Save };

// "SNAP *.snap" with "*.snap" becomes "SNAP *.snap (*.snap)"; patterns
// separated by ';' (blanks and empty pieces allowed) become a blank-separated list.
QStringList NameFilters(const CFileQuery& query);

// The query's start directory ("zx-data", "ROMS", "mmc-backup") in the
// program's start directory, wherever an earlier dialog left the current one,
// so that a snapshot lands in zx-data unless the user goes elsewhere. A
// query without one, or naming one that does not exist, starts in the
// current directory: the folder of the file chosen last.
QString StartDirectory(const CFileQuery& query, const std::string& startDirectory);

// The chosen path, or nothing when the user cancelled.
std::optional<std::string> RunFileDialog(QWidget* parent, const CFileQuery& query, FileDialogKind kind,
                                         const std::string& startDirectory);
