// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/card/BrowseView.h"

#include "window/Widgets.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kIconWidth = 128, kIconHeight = 96;   // half a tile: 1,000 of them stay small
// The timer with this period runs only during the command's turn (SetLoading), so the grid catches
// up about ten times a second while screens are read and costs nothing while the user thinks.
constexpr int kPollMs = 100;

// The tile's pixels (rows bottom-up, blue-green-red) as a picture.
QImage PixelsImage(const std::vector<uint8_t>& tile)
{
    // `tile` must hold kTileHeight rows of kTileRowBytes bytes each, as no size is checked here.
    QImage image(ItemScreen::kTileWidth, ItemScreen::kTileHeight, QImage::Format_RGB888);
    for (int y = 0; y < ItemScreen::kTileHeight; ++y) {
        // The source rows are taken from the last to the first: picture row 0 is read from tile
        // row kTileHeight - 1. Each row's start is computed anew on both sides, because a QImage
        // may pad its rows and so the two buffers cannot be walked as one run.
        const uint8_t* in = tile.data() + size_t(ItemScreen::kTileHeight - 1 - y) * ItemScreen::kTileRowBytes;
        uchar* out = image.scanLine(y);
        for (int x = 0; x < ItemScreen::kTileWidth; ++x, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    return image;
}

// A plain tile with words on it: an item's type, a reason, or "reading…".
void Caption(QImage& image, const QString& text, const QColor& colour)
{
    // The words are painted into the picture at the tile's full size and shrink with it in
    // TileIcon, so the font is set in pixels and not in points, which would vary with the screen's
    // resolution.
    QPainter painter(&image);
    painter.setPen(colour);
    QFont font = painter.font();
    font.setPixelSize(18);
    painter.setFont(font);
    painter.drawText(image.rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, text);
}

QString Latin(const std::string& text)
{
    // Every byte becomes one character, so bytes that are not valid UTF-8 still show as something.
    // The length is passed along, so a zero byte does not cut the text.
    return QString::fromLatin1(text.data(), int(text.size()));
}

// One button per row, left to right in this order. The action number is all that ties a button to
// the rest: it names the widget, is asked of Allows, and is what End hands to the dialog object.
const struct {
    int action;
    const char* text;
} kActionButtons[] = {
    {CBrowseDlg::kBackup, "Backup"},           {CBrowseDlg::kRestore, "Restore"},
    {CBrowseDlg::kVerify, "Verify"},           {CBrowseDlg::kEditFat, "Edit FAT"},
    {CBrowseDlg::kSaveScreen, "Save Screen…"}, {CBrowseDlg::kUpload, "UpLoad SnapShot"},
};
}  // namespace

// The dialog object is held by reference and must outlive the view. Every widget has to exist
// before ShowSourceTexts, Rebuild and SetLoading run at the end, since they use the pointers
// without a test.
CBrowseView::CBrowseView(CBrowseDlg& dlg, std::function<void()> stop, QWidget* parent)
    : QDialog(parent), m_dlg(dlg), m_stop(std::move(stop))
{
    setWindowTitle(QString::fromStdString(dlg.Caption()));
    setObjectName("Browse");
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildSourceRow());

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel("Filter:"));
    m_filter = new QLineEdit;
    m_filter->setObjectName("filter");
    m_filter->setClearButtonEnabled(true);
    filterRow->addWidget(m_filter, 1);
    m_state = new QLabel;
    m_state->setObjectName("state");
    filterRow->addWidget(m_state);
    layout->addLayout(filterRow);

    m_grid = new QListWidget;
    m_grid->setObjectName("tiles");
    m_grid->setViewMode(QListView::IconMode);
    m_grid->setIconSize(QSize(kIconWidth, kIconHeight));
    // A cell is 128 + 24 = 152 wide and 96 + 64 = 160 high, which leaves room below the icon for
    // the title, type and time that Rebuild writes.
    m_grid->setGridSize(QSize(kIconWidth + 24, kIconHeight + 64));
    m_grid->setResizeMode(QListView::Adjust);
    m_grid->setMovement(QListView::Static);
    m_grid->setWordWrap(true);
    // Lets the list skip measuring each cell, which counts with hundreds of items.
    m_grid->setUniformItemSizes(true);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Five cells by two always fit: 5 * 152 + 24 = 784 wide and 2 * 160 + 8 = 328 high.
    m_grid->setMinimumSize(5 * (kIconWidth + 24) + 24, 2 * (kIconHeight + 64) + 8);
    layout->addWidget(m_grid, 1);
    layout->addWidget(BuildActionRow());

    m_poll = new QTimer(this);
    m_poll->setInterval(kPollMs);
    connect(m_poll, &QTimer::timeout, this, &CBrowseView::Refresh);
    // The dialog object must have the new filter first, because Rebuild asks it (Shown) which
    // items to lay out.
    connect(m_filter, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_dlg.OnFilterChanged(text.toStdString());
        Rebuild();
    });
    // Scrolling tells the reader at once which tiles are wanted next, without waiting for the next
    // tick. In the user's turn nothing is being read, so there is nothing to tell.
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (m_loading)
            TellInView();
    });
    connect(m_grid, &QListWidget::itemSelectionChanged, this, [this] {
        ReadSelection();
        UpdateButtons();
    });
    // A double click or Enter on a tile. The choice is stored before DefaultAction is asked, and
    // kClose as its answer means that there is nothing to run, so the view stays.
    connect(m_grid, &QListWidget::itemActivated, this, [this] {
        ReadSelection();
        const int action = m_dlg.DefaultAction();
        if (action != CBrowseDlg::kClose && !m_loading)
            End(action);
    });
    ShowSourceTexts();
    Rebuild();
    SetLoading(false);
}

CBrowseView::~CBrowseView() = default;

bool CBrowseView::WaitsForUser() const
{
    // m_loop is set only while RunUntilAction sits in its event loop, which makes it the mark of
    // the user's turn.
    return !m_loop.isNull();
}

QWidget* CBrowseView::BuildSourceRow()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The button ids are the dialog object's own source values, so ShowSourceTexts and End pass
    // them across without a table.
    m_source = new QButtonGroup(this);
    auto* card = new QRadioButton("Card in use, slots");
    card->setObjectName("sourceCard");
    auto* folder = new QRadioButton("Folders:");
    folder->setObjectName("sourceFolder");
    m_source->addButton(card, CBrowseDlg::kCard);
    m_source->addButton(folder, CBrowseDlg::kFolder);
    m_first = new QLineEdit;
    m_first->setObjectName("first");
    m_last = new QLineEdit;
    m_last->setObjectName("last");
    for (QLineEdit* edit : {m_first, m_last})
        edit->setMaximumWidth(60);
    m_folders = new QLabel;
    m_folders->setObjectName("folders");
    auto* choose = new QPushButton("Choose…");
    choose->setObjectName("chooseFolder");
    m_show = new QPushButton("Show");
    m_show->setObjectName("show");
    layout->addWidget(card);
    layout->addWidget(m_first);
    layout->addWidget(new QLabel("to"));
    layout->addWidget(m_last);
    layout->addSpacing(16);
    layout->addWidget(folder);
    layout->addWidget(m_folders, 1);
    layout->addWidget(choose);
    layout->addWidget(m_show);
    connect(choose, &QPushButton::clicked, this, &CBrowseView::ChooseFolder);
    // Show is an action like the others: it ends the user's turn, and the reading itself is left
    // to the command.
    connect(m_show, &QPushButton::clicked, this, [this] { End(CBrowseDlg::kOpen); });
    return row;
}

QWidget* CBrowseView::BuildActionRow()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const auto& button : kActionButtons) {
        auto* push = new QPushButton(button.text);
        push->setObjectName(QString("action%1").arg(button.action));
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter typed in an
        // edit field could then press one of these.
        push->setAutoDefault(false);
        layout->addWidget(push);
        m_actions.push_back({button.action, push});
        // The number is copied into the lambda, as `button` is a reference that ends with the
        // loop.
        connect(push, &QPushButton::clicked, this, [this, action = button.action] { End(action); });
    }
    layout->addStretch(1);
    m_stopButton = new QPushButton("Stop");
    m_stopButton->setObjectName("stop");
    m_stopButton->setAutoDefault(false);
    // Stop only asks; the command goes on until it next looks. The button is disabled to show that
    // the request was taken, and SetLoading(true) enables it again for the next turn.
    connect(m_stopButton, &QPushButton::clicked, this, [this] {
        if (m_stop)
            m_stop();
        m_stopButton->setEnabled(false);
        m_state->setText("stopping at the next safe point…");
    });
    layout->addWidget(m_stopButton);
    auto* close = new QPushButton("Close");
    close->setObjectName("close");
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, [this] { End(CBrowseDlg::kClose); });
    layout->addWidget(close);
    return row;
}

QImage CBrowseView::TileImage(const CBrowseItem& item)
{
    std::vector<uint8_t> tile(ItemScreen::kTileBytes);
    if (!item.loaded) {
        // The same value in all three colours gives a dark grey, (32, 32, 32).
        std::fill(tile.begin(), tile.end(), uint8_t(0x20));
        QImage image = PixelsImage(tile);
        Caption(image, "reading…", QColor(0xC0, 0xC0, 0xC0));
        return image;
    }
    DrawTile(item.screen, tile.data());
    QImage image = PixelsImage(tile);
    if (!item.screen.HasScreen())
        Caption(image, Latin(item.screen.text), item.screen.fault ? QColor(0xFF, 0x90, 0x90) : Qt::white);
    return image;
}

QIcon CBrowseView::TileIcon(const CBrowseItem& item)
{
    auto draw = [&item] { return QIcon(QPixmap::fromImage(TileImage(item).scaled(kIconWidth, kIconHeight))); };
    if (item.loaded && item.screen.HasScreen())
        return draw();
    // The fault flag is part of the key because it picks the colour of the words: the same text as
    // a fault and as a plain note needs two icons. A loaded item's key has at least the colon, so
    // it never meets the one key that all unread tiles share.
    const QString key = item.loaded ? QString("%1:").arg(item.screen.fault) + Latin(item.screen.text) : QString();
    auto known = m_plainIcons.find(key);
    if (known == m_plainIcons.end())
        known = m_plainIcons.insert(key, draw());
    return *known;
}

void CBrowseView::ShowSourceTexts()
{
    // The source must be kCard or kFolder; the group has no button for another id, and the pointer
    // is not tested.
    m_source->button(m_dlg.m_source)->setChecked(true);
    m_first->setText(QString::fromStdString(m_dlg.m_firstText));
    m_last->setText(QString::fromStdString(m_dlg.m_lastText));
    QStringList folders;
    for (const std::string& folder : m_dlg.m_folders)
        folders << QString::fromStdString(folder);
    m_folders->setText(folders.join(", "));
}

void CBrowseView::ChooseFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, "Browse Snapshots: folder");
    if (folder.isEmpty())
        return;
    // The folder picked replaces the whole list, not only its first entry. The tiles stay as they
    // are until Show is pressed.
    m_dlg.m_folders = {folder.toStdString()};
    m_dlg.m_source = CBrowseDlg::kFolder;
    ShowSourceTexts();
}

void CBrowseView::Rebuild()
{
    m_grid->clear();
    const size_t count = m_dlg.m_items.Size();
    // One entry per item, hidden ones included, so that an item's index finds its cell directly.
    // If the filter passes only items 3 and 7, they sit in grid rows 0 and 1, but in m_cells[3]
    // and m_cells[7].
    m_cells.assign(count, nullptr);
    // Taken before the items are copied: a change that arrives during the loop then counts as
    // newer and is drawn again by Refresh.
    m_seen = m_dlg.m_items.Version();
    for (size_t i : m_dlg.Shown()) {
        const CBrowseItem item = m_dlg.m_items.At(i);
        QString text = Latin(item.Title()) + "\n" + QString::fromStdString(item.typeText);
        if (!item.timeText.empty())
            text += "\n" + QString::fromStdString(item.timeText);
        auto* cell = new QListWidgetItem(TileIcon(item), text, m_grid);
        // The way back from a cell to its item, as the grid row differs from the item's index once
        // a filter is set.
        cell->setData(Qt::UserRole, qulonglong(i));
        cell->setToolTip(Latin(item.IsSlot() ? item.Title() : item.path) +
                         (item.loaded && !item.screen.HasScreen() ? "\n" + Latin(item.screen.text) : QString()));
        m_cells[i] = cell;
    }
    for (size_t i : m_dlg.m_chosen)
        if (i < m_cells.size() && m_cells[i])
            m_cells[i]->setSelected(true);
    ShowCount();
    // Gives the arrow keys a place to start from without selecting the tile.
    if (m_grid->count() > 0 && !m_grid->currentItem())
        m_grid->setCurrentRow(0, QItemSelectionModel::NoUpdate);
}

void CBrowseView::ShowCount()
{
    m_state->setText(QString("%1 of %2 shown").arg(m_grid->count()).arg(m_dlg.m_items.Size()));
}

void CBrowseView::Refresh()
{
    // With another number of items the cells no longer match by index, so the whole grid is made
    // anew. Otherwise only changed items get a new icon and the other cells are left alone.
    if (m_dlg.m_items.Size() != m_cells.size()) {
        Rebuild();
        return;
    }
    const std::vector<size_t> changed = m_dlg.m_items.ChangedSince(m_seen);
    m_seen = m_dlg.m_items.Version();
    for (size_t i : changed) {
        // An item hidden by the filter has no cell to update; Rebuild draws it from its state at
        // that time when the filter lets it in.
        if (!m_cells[i])
            continue;
        const CBrowseItem item = m_dlg.m_items.At(i);
        m_cells[i]->setIcon(TileIcon(item));
        if (item.loaded && !item.screen.HasScreen())
            m_cells[i]->setToolTip(Latin(item.Title()) + "\n" + Latin(item.screen.text));
    }
    // Repeated on every tick because resizing the window changes what is in view too, not just
    // scrolling.
    if (m_loading)
        TellInView();
    UpdateButtons();
}

void CBrowseView::TellInView()
{
    const QRect view = m_grid->viewport()->rect();
    std::vector<size_t> inView;
    // Both rectangles are in viewport coordinates, and a tile that shows only in part counts as in
    // view.
    for (size_t i = 0; i < m_cells.size(); ++i)
        if (m_cells[i] && m_grid->visualItemRect(m_cells[i]).intersects(view))
            inView.push_back(i);
    m_dlg.m_items.SetInView(std::move(inView));
}

void CBrowseView::ReadSelection()
{
    m_dlg.m_chosen.clear();
    for (const QListWidgetItem* cell : m_grid->selectedItems())
        m_dlg.m_chosen.push_back(size_t(cell->data(Qt::UserRole).toULongLong()));
    // The grid promises no order for its selected cells, so the indices are put in item order
    // here.
    std::sort(m_dlg.m_chosen.begin(), m_dlg.m_chosen.end());
}

void CBrowseView::UpdateButtons()
{
    for (const auto& [action, button] : m_actions)
        button->setEnabled(!m_loading && m_dlg.Allows(action));
}

void CBrowseView::SetLoading(bool loading)
{
    m_loading = loading;
    m_stopButton->setEnabled(loading);
    m_show->setEnabled(!loading);
    for (QWidget* w : std::initializer_list<QWidget*>{m_first, m_last})
        w->setEnabled(!loading);
    if (loading)
        m_poll->start();
    else
        m_poll->stop();
    UpdateButtons();
}

void CBrowseView::ShowLoading()
{
    ShowSourceTexts();
    Rebuild();
    SetLoading(true);
    // Set after Rebuild, which ends in ShowCount and would write over it.
    m_state->setText("reading the screens…");
    if (!isVisible())
        show();
}

bool CBrowseView::RunUntilAction()
{
    // Fetches what changed since the last tick, before SetLoading(false) stops the timer.
    Refresh();
    SetLoading(false);
    ShowCount();
    if (!isVisible())
        show();
    m_ended = false;
    // The first look: the source the command chose is read at once (once:
    // a source that cannot be read waits for the user's choice).
    if (!m_dlg.m_opened && !m_firstOpenAsked) {
        m_firstOpenAsked = true;
        m_dlg.m_action = CBrowseDlg::kOpen;
        return true;
    }
    QEventLoop loop;
    // From here on End accepts an action; before this line and after the loop it returns at once.
    m_loop = &loop;
    if (!m_ended)
        loop.exec();
    m_loop = nullptr;
    return m_dlg.m_action != CBrowseDlg::kClose;
}

void CBrowseView::End(int action)
{
    // Only the user's turn ends with an action: while the command works,
    // the dialog's members are the command's.
    if (m_loading || !m_loop)
        return;
    ReadSelection();
    // checkedId is -1 when no button is checked, which is taken as the card.
    m_dlg.m_source = m_source->checkedId() < 0 ? CBrowseDlg::kCard : m_source->checkedId();
    m_dlg.m_firstText = m_first->text().toStdString();
    m_dlg.m_lastText = m_last->text().toStdString();
    // The dialog object can refuse the action. The loop then keeps running and the user still has
    // the turn.
    if (!m_dlg.OnAction(action))
        return;
    m_ended = true;
    // The command's turn: its reading or its action can be stopped from here,
    // the program's own Cancel being behind this window.
    if (action != CBrowseDlg::kClose) {
        SetLoading(true);
        m_state->setText("working…");
    }
    m_loop->quit();
}

void CBrowseView::closeEvent(QCloseEvent* event)
{
    // Closing the window while the screens load stops the loading first.
    if (m_loading) {
        if (m_stop)
            m_stop();
        event->ignore();
        return;
    }
    End(CBrowseDlg::kClose);
    event->ignore();                         // the command hides the view once it has ended
}

void CBrowseView::keyPressEvent(QKeyEvent* event)
{
    // Escape is kept from QDialog, which would reject and hide the view while RunUntilAction still
    // waits in its loop.
    if (event->key() == Qt::Key_Escape) {
        if (m_loading && m_stop)
            m_stop();
        else
            End(CBrowseDlg::kClose);
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_grid->hasFocus())
        return;                              // the grid's activation runs the default action
    QDialog::keyPressEvent(event);
}
