// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Browse Snapshots" on screen: a grid of tiles, each an item's screen with
// its slot, name, type and saved time, over the card in use or folders of
// .snap, .mmc and .scr files. The view stays up for the whole command: it
// waits for the user's action while the command waits on it (RunUntilAction)
// and shows the tiles fill in while the command reads them (ShowLoading).
// It reads the card and the files never itself: every read and every action
// is the command's, so it runs wherever the command runs.

#include "card/dialogs/BrowseDlg.h"

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QPointer>

#include <functional>

class QButtonGroup;
class QEventLoop;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTimer;

class CBrowseView : public QDialog {
    Q_OBJECT
public:
    // `stop`: the user asked the loading to stop at the next slot.
    CBrowseView(CBrowseDlg& dlg, std::function<void()> stop, QWidget* parent);
    ~CBrowseView() override;

    // Shown (modal for the rest of the program) until the user picks an
    // action or closes it: true for an action, in the dialog's m_action.
    bool RunUntilAction();
    // Shown while the command reads the screens: the tiles fill in, only Stop
    // answers (as it does while the command carries out an action).
    void ShowLoading();
    // In RunUntilAction: the command waits for the user.
    bool WaitsForUser() const;

    // The tile of an item as the grid shows it, at the tile's own size.
    static QImage TileImage(const CBrowseItem& item);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* BuildSourceRow();
    QWidget* BuildActionRow();
    // The grid's icon of an item; the plain tiles (free slots, tiles not read
    // yet) are drawn once and shared, so that a store of hundreds of them
    // opens without holding up the window.
    QIcon TileIcon(const CBrowseItem& item);
    void Rebuild();                          // the grid from the items, as the filter lets them through
    void ShowCount();                        // "N of M shown", once the command has its turn done
    void Refresh();                          // the tiles that changed since the last look
    void TellInView();                       // which tiles the user sees, read first
    void ReadSelection();
    void UpdateButtons();
    void SetLoading(bool loading);
    void End(int action);
    void ChooseFolder();
    void ShowSourceTexts();

    CBrowseDlg& m_dlg;
    std::function<void()> m_stop;
    QButtonGroup* m_source = nullptr;
    QLineEdit* m_first = nullptr;
    QLineEdit* m_last = nullptr;
    QLabel* m_folders = nullptr;
    QLineEdit* m_filter = nullptr;
    QListWidget* m_grid = nullptr;
    QLabel* m_state = nullptr;
    QPushButton* m_show = nullptr;
    QPushButton* m_stopButton = nullptr;
    std::vector<std::pair<int, QPushButton*>> m_actions;
    QHash<QString, QIcon> m_plainIcons;
    QTimer* m_poll = nullptr;
    QPointer<QEventLoop> m_loop;
    bool m_loading = false;
    bool m_ended = false;
    bool m_firstOpenAsked = false;
    uint64_t m_seen = 0;                     // the items' change count last shown
    std::vector<QListWidgetItem*> m_cells;   // per item, or null when the filter hides it
};
