// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/StatusText.h"

#include <QFontMetrics>
#include <QRegularExpression>

#include <algorithm>

namespace {

const QString kEllipsis = QString(QChar(0x2026));

QString Joined(const std::vector<CTextPiece>& pieces)
{
    QString all;
    for (const CTextPiece& piece : pieces)
        all += piece.text;
    return all;
}

std::vector<CTextPiece> OneLine(std::vector<CTextPiece> pieces)
{
    for (CTextPiece& piece : pieces) {
        piece.text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        piece.text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        piece.text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    return pieces;
}

// The path at most `width` wide: its folders give way from the middle, its
// own name stays whole as long as there is room for it; "…/name" at the least.
QString ShortPath(const QString& path, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    const int slash = path.lastIndexOf(QLatin1Char('/'), path.size() - 2);
    const QString name = path.mid(slash + 1);
    const QString shortest = kEllipsis + "/" + name;
    const int room = width - metrics.horizontalAdvance(name);
    if (slash < 0 || room <= metrics.horizontalAdvance(shortest) - metrics.horizontalAdvance(name))
        return shortest;
    const QString folders = metrics.elidedText(path.left(slash + 1), Qt::ElideMiddle, room);
    return folders.isEmpty() ? shortest : folders + name;
}

QString ShortestPath(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'), path.size() - 2);
    return slash < 0 ? path : kEllipsis + "/" + path.mid(slash + 1);
}

struct CPathAt {
    size_t piece;
    int start, length;
};

std::vector<CPathAt> Paths(const std::vector<CTextPiece>& pieces)
{
    std::vector<CPathAt> paths;
    for (size_t i = 0; i < pieces.size(); ++i)
        for (const auto& [start, length] : PathsIn(pieces[i].text))
            paths.push_back({i, start, length});
    return paths;
}

// Every path shortened, longest first, each only as far as the rest of the
// text needs (`least`: all the way).
void ShortenPaths(std::vector<CTextPiece>& pieces, const QFontMetrics& metrics, int width, bool least)
{
    std::vector<CPathAt> paths = Paths(pieces);
    // From the end of each piece backwards, so that the offsets of the paths
    // not yet shortened stay right; the longest first among all of them.
    std::vector<std::pair<int, size_t>> byWidth;
    for (size_t k = 0; k < paths.size(); ++k)
        byWidth.push_back({metrics.horizontalAdvance(pieces[paths[k].piece].text.mid(paths[k].start, paths[k].length)), k});
    std::sort(byWidth.begin(), byWidth.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [pathWidth, k] : byWidth) {
        const int over = metrics.horizontalAdvance(Joined(pieces)) - width;
        if (!least && over <= 0)
            return;
        CPathAt& at = paths[k];
        QString& text = pieces[at.piece].text;
        const QString path = text.mid(at.start, at.length);
        const QString shorter = least ? ShortestPath(path) : ShortPath(path, metrics, pathWidth - over);
        text.replace(at.start, at.length, shorter);
        for (CPathAt& later : paths)
            if (later.piece == at.piece && later.start > at.start)
                later.start += int(shorter.size()) - at.length;
        at.length = int(shorter.size());
    }
}

// The details cut at their end, the last first, each only as far as needed.
void CutDetails(std::vector<CTextPiece>& pieces, const QFontMetrics& metrics, int width, bool least)
{
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
        if (!piece->givesWay || piece->text.isEmpty())
            continue;
        const int over = metrics.horizontalAdvance(Joined(pieces)) - width;
        if (!least && over <= 0)
            return;
        const int room = least ? 0 : metrics.horizontalAdvance(piece->text) - over;
        const QString cut = metrics.elidedText(piece->text, Qt::ElideRight, room);
        piece->text = cut.isEmpty() || cut == kEllipsis ? " " + kEllipsis : cut;
    }
}

}  // namespace

std::vector<std::pair<int, int>> PathsIn(const QString& text)
{
    // Brackets and quotes around a name are not part of it; a full stop or
    // comma after it ends the sentence, not the name.
    static const QRegularExpression kWord(QStringLiteral("[^\\s\"'()\\[\\]]+"));
    static const QRegularExpression kTrailing(QStringLiteral("[.,;:]+$"));
    static const QRegularExpression kExtension(QStringLiteral("[^/]\\.[A-Za-z0-9]+$"));
    std::vector<std::pair<int, int>> paths;
    for (auto match = kWord.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch word = match.next();
        QString token = word.captured();
        token.remove(kTrailing);
        if (!token.contains(QLatin1Char('/')) || token.count(QLatin1Char('/')) == token.size())
            continue;
        if (token.startsWith(QLatin1Char('/')) || token.startsWith(QLatin1Char('~')) || kExtension.match(token).hasMatch())
            paths.push_back({int(word.capturedStart()), int(token.size())});
    }
    return paths;
}

QString FitText(const std::vector<CTextPiece>& pieces, const QFontMetrics& metrics, int width)
{
    std::vector<CTextPiece> fitted = OneLine(pieces);
    if (metrics.horizontalAdvance(Joined(fitted)) <= width)
        return Joined(fitted);
    ShortenPaths(fitted, metrics, width, false);
    CutDetails(fitted, metrics, width, false);
    // Measured as everywhere else here: the eliding's own measure may differ
    // by a pixel and cut what fits.
    const QString joined = Joined(fitted);
    return metrics.horizontalAdvance(joined) <= width ? joined : metrics.elidedText(joined, Qt::ElideRight, width);
}

int LeastWidth(const std::vector<CTextPiece>& pieces, const QFontMetrics& metrics)
{
    std::vector<CTextPiece> least = OneLine(pieces);
    ShortenPaths(least, metrics, 0, true);
    CutDetails(least, metrics, 0, true);
    return metrics.horizontalAdvance(Joined(least));
}

QString RelativeTo(const QString& text, const QString& folder)
{
    if (folder.isEmpty() || folder == QLatin1String("/"))
        return text;
    QString base = folder;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // Only where a path begins: after the start of the text, a blank or a bracket.
    const QRegularExpression start("(^|[\\s(\"'])" + QRegularExpression::escape(base + "/"));
    QString relative = text;
    relative.replace(start, QStringLiteral("\\1"));
    return relative;
}
