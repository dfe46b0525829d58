// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Status texts that keep their words when the room is short. What does not
// fit gives way in this order: the paths in the text, shortened from the
// middle (a file's own name goes last); then the details marked as such
// (the port after the line's state, the part a long command is on), cut at
// their end; and only then the words, cut at the end with "…".

#include <QString>

#include <vector>

class QFontMetrics;

struct CTextPiece {
    QString text;
    bool givesWay = false;                   // a detail: cut before the words around it
};

// The pieces as they fit in `width` pixels of `metrics`; a line break in
// them reads as a blank.
QString FitText(const std::vector<CTextPiece>& pieces, const QFontMetrics& metrics, int width);

// The narrowest the pieces get before a word is cut: every path and every
// detail at its shortest.
int LeastWidth(const std::vector<CTextPiece>& pieces, const QFontMetrics& metrics);

// The words of `text` that name files: a word with a '/' that begins with
// '/' or '~' or whose last part has an extension ("zx-data/jsw.snap"), so
// that "Time/Date" and "Backup / Restore" stay words. Offsets and lengths.
std::vector<std::pair<int, int>> PathsIn(const QString& text);

// `text` with every path inside `folder` written from there: the start
// directory's "zx-data/jsw.snap" rather than all of its absolute name.
QString RelativeTo(const QString& text, const QString& folder);
