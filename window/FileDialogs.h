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

// The query's start directory, relative to the current directory; the current
// directory itself when that one does not exist.
QString StartDirectory(const CFileQuery& query);

// The chosen path, or nothing when the user cancelled.
std::optional<std::string> RunFileDialog(QWidget* parent, const CFileQuery& query, FileDialogKind kind);
