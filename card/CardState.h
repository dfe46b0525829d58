// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the card commands keep between uses: the located store, the dialogs
// with their remembered values, and the card they act on.

#include "card/dialogs/BackupDlg.h"
#include "card/dialogs/BrowseDlg.h"
#include "card/dialogs/FatEditDlg.h"
#include "card/dialogs/ImageSeqDlg.h"
#include "card/dialogs/RawCardDlg.h"
#include "card/exchanges/CardFile.h"
#include "snapshot/dialogs/SnapRegsDlg.h"

#include <cstdint>
#include <memory>
#include <string>

struct CCardState {
    // Absolute sector of the store's first sector, -1 when none was found.
    // Every command that works on the store sets it afresh before use.
    int64_t m_cardBase = -1;
    CFatEditDlg fatEditDlg;
    // Edit FAT's "Edit this entry": the registers of one slot's entry. Every
    // value is filled from the entry before it opens, so it shares nothing
    // with Edit SnapShot's dialog.
    CSnapRegsDlg snapRegsDlg;
    CBackupDlg backupDlg;
    CRawCardDlg rawCardDlg;
    CImageSeqDlg imageSeqDlg;
    // "Browse Snapshots": the items shown and their screens, for the command's run.
    CBrowseDlg browseDlg;

    // The image file or card reader's device the commands act on in place of
    // the card in the board ("Use Card Reader or Image", --card-image), or none.
    std::unique_ptr<CCardFile> m_file;
    // tarvic-cli --card-image: the run needs no board, and no port is opened.
    bool m_noSerialPort = false;
    // The board: the commands log in first, repeat failed sectors, pause
    // between items and count the line's time. A file needs none of it.
    bool ThroughBoard() const { return !m_file; }
};
