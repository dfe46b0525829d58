// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the user reads of the card's exchanges: one function per result, so
// that the exchanges hold no words.

#include <cstdint>
#include <string>

class CCardFile;
struct CCardOpenResult;
struct CDeviceCheckResult;
struct CLoopCheckResult;
struct CSectorResult;

// What the user is shown of a sector that failed; empty for Ok and for the
// board's silent '#'.
const char* SectorProblemText(const CSectorResult& result);

// Why a block device is not taken as a card, or empty when it is.
std::string DeviceCheckText(const CDeviceCheckResult& result);
// Why an image behind a loop device is not taken as a card now, or empty.
std::string LoopCheckText(const CLoopCheckResult& result);
// Why an image or device could not be opened as a card, or empty when it was.
std::string CardOpenText(const CCardOpenResult& result);

// For the status bar: "image card.img", "card reader /dev/sdb (...)".
std::string CardFileName(const CCardFile& file);
// What the user is told on choosing an image that ends inside a sector,
// or opened for reading only; empty when there is nothing to tell.
std::string OpeningNoteText(const CCardFile& file);
// "12.5 GB", "512 MB", "900 KB": a size for questions and the status bar.
std::string SizeText(uint64_t bytes);
