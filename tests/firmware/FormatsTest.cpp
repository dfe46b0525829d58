// SPDX-License-Identifier: GPL-3.0-or-later
// The pure firmware formats: .bit headers, the clock record, the ROM image
// rules and the bank dialog's texts.

#include "firmware/dialogs/RomBankDlg.h"
#include "firmware/formats/BitFile.h"
#include "firmware/formats/ClockRecord.h"
#include "firmware/formats/RomImages.h"
#include "support/Bench.h"
#include "tests/firmware/FirmwareBench.h"

#include <gtest/gtest.h>

namespace {

// TARVIC_TESTDATA is a macro that must expand to a string: the folder of the sample files, without
// a closing slash.
std::string Testdata(const std::string& name)
{
    return std::string(TARVIC_TESTDATA) + "/" + name;
}

}  // namespace

TEST(BitFile, RealFilesShowTheirHeaderAndWholeBitstream)
{
    // What the parser must find in each sample. Texts are kept exactly as stored: the blank in
    // "2009/ 4/17" stays, and so does the ";UserID=" tail of a design name.
    struct Case {
        const char* file;
        const char* design;
        const char* part;
        const char* date;
        const char* time;
        size_t bitstream;
    } cases[] = {
        {"xc3s50an.bit", "top.ncd", "3s50antqg144", "2009/ 4/17", "13:11:33", 54664},
        {"xc3s200an.bit", "top.ncd", "3s200anftg256", "2009/ 4/17", "13:13: 4", 149516},
        {"xc3s250e_godil.bit", "xc3s250e_godil.ncd;UserID=0xFFFFFFFF", "3s250evq100", "2012/08/18",
         "10:12:02", 169216},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Bytes file = ReadFileBytes(Testdata(c.file));
        // Stops with a clear failure when the sample can't be read, rather than letting the parser
        // complain about an empty file.
        ASSERT_FALSE(file.empty());
        const CBitFile bit = ParseBitFile(file);
        ASSERT_TRUE(bit.ok()) << bit.why;
        EXPECT_EQ(bit.header.designName, c.design);
        EXPECT_EQ(bit.header.partName, c.part);
        EXPECT_EQ(bit.header.date, c.date);
        EXPECT_EQ(bit.header.time, c.time);
        // The bitstream is whatever lies between its offset and the end of the file, so this also
        // proves that no header byte is counted in and no data byte left out.
        EXPECT_EQ(file.size() - bit.bitstreamOffset, c.bitstream);
        EXPECT_EQ(bit.header.Summary(), std::string(c.design) + "\r\n" + c.part + "\r\n" + c.date + " - " + c.time);
    }
}

TEST(BitFile, BrokenAndOddHeaders)
{
    const Bytes stream = Pattern(40);
    const std::string x99(99, 'x');
    Bytes noZero(100, 'y');                  // a full buffer with no terminator
    // Files built field by field, each with one oddity. The overrun case announces 0x0030 = 48
    // bytes but holds two. In the unknown-key case 'z', 0x01 and 'q' are passed over singly,
    // without being read as a key with a length.
    struct Case {
        const char* name;
        Bytes file;
        CBitFile::Kind kind;
        std::string design;                  // what the 'a' text keeps
        std::string date;
        const char* whyHas;                  // a part of the reason, for the failures
    } cases[] = {
        {"thirteenth byte not 0x01", [] { Bytes b = BitBytes().Standard().Stream({1}); b[12] = 0x02; return b; }(),
         CBitFile::Kind::NotBitFile, "", "", "preamble"},
        {"shorter than the preamble", Bytes{0x00, 0x09, 0x0F}, CBitFile::Kind::NotBitFile, "", "", "3 bytes"},
        {"no 'e' key before the end", BitBytes().Standard(), CBitFile::Kind::NoBitstream, "", "", "without the bitstream key"},
        {"field runs past the end", BitBytes().Raw({'a', 0x00, 0x30, 'a', 'b'}), CBitFile::Kind::NoBitstream, "", "",
         "announces 48 bytes"},
        {"unknown key bytes are skipped", BitBytes().Raw({'z', 0x01}).Text('a', "top.ncd").Raw({'q'}).Text('c', "d").Stream(stream),
         CBitFile::Kind::Ok, "top.ncd", "d", ""},
        {"field of 300 bytes keeps 99", BitBytes().Field('a', Bytes(300, 'x')).Text('c', "after").Stream(stream),
         CBitFile::Kind::Ok, x99, "after", ""},
        {"text without its zero ends in the buffer", BitBytes().Field('a', noZero).Text('c', "after").Stream(stream),
         CBitFile::Kind::Ok, std::string(99, 'y'), "after", ""},
        {"missing keys are empty texts", BitBytes().Stream(stream), CBitFile::Kind::Ok, "", "", ""},
        {"empty bitstream", BitBytes().Standard().Stream({}), CBitFile::Kind::Ok, "design.ncd", "2024/01/02", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CBitFile bit = ParseBitFile(c.file);
        EXPECT_EQ(bit.kind, c.kind);
        // Header texts are compared only for files that parse. For the others the reason must
        // contain the expected words, so a file refused for a different cause doesn't pass.
        if (c.kind == CBitFile::Kind::Ok) {
            EXPECT_EQ(bit.header.designName, c.design);
            EXPECT_EQ(bit.header.date, c.date);
            // The offset may equal the file size: that is the empty bitstream, which still counts
            // as a valid file.
            EXPECT_LE(bit.bitstreamOffset, c.file.size());
        } else {
            EXPECT_NE(bit.why.find(c.whyHas), std::string::npos) << bit.why;
        }
    }
}

TEST(ClockRecord, FromThePcsTime)
{
    // The record holds second, minute, hour, weekday, day, month and year, as plain binary
    // numbers. The year byte counts from 2000, so 2255 gives 255, the most it can hold, and tm's
    // Sunday 0 becomes 7 while the other weekdays keep their number.
    struct Case {
        std::tm local;
        CClockRecord record;
    } cases[] = {
        {LocalTime(2023, 12, 31, 23, 59, 58, 0), {58, 59, 23, 7, 31, 12, 23}},   // Sunday is 7
        {LocalTime(2024, 2, 29, 0, 0, 0, 4), {0, 0, 0, 4, 29, 2, 24}},
        {LocalTime(2000, 1, 1, 12, 30, 5, 6), {5, 30, 12, 6, 1, 1, 0}},
        {LocalTime(2255, 6, 1, 1, 2, 3, 1), {3, 2, 1, 1, 1, 6, 255}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClockRecordFrom(c.local), c.record);
    }
}

TEST(ClockRecord, ToThePcsTimeRefusesWhatCannotBe)
{
    // Supplies the weekday of the result. It is a Tuesday (2), which none of the accepted records
    // names, so a weekday taken from the record would be noticed.
    const std::tm now = LocalTime(2020, 5, 5, 5, 5, 5, 2);
    // Records in the order second, minute, hour, weekday, day, month, year. The refused ones have
    // one field out of range, or a day that its month lacks: 29 February passes for year 24 and
    // fails for year 23.
    struct Case {
        const char* name;
        CClockRecord record;
        bool ok;
        const char* whyHas;
    } cases[] = {
        {"plain date", {58, 59, 23, 7, 31, 12, 23}, true, ""},
        {"year byte 11 is 2011", {0, 0, 0, 1, 1, 1, 11}, true, ""},
        {"29 February of a leap year", {0, 0, 0, 4, 29, 2, 24}, true, ""},
        {"month 13", {0, 0, 0, 1, 1, 13, 23}, false, "month is 13"},
        {"month 0", {0, 0, 0, 1, 1, 0, 23}, false, "month is 0"},
        {"hour 25", {0, 0, 25, 1, 1, 1, 23}, false, "hour is 25"},
        {"second 60", {60, 0, 0, 1, 1, 1, 23}, false, "second is 60"},
        {"minute 61", {0, 61, 0, 1, 1, 1, 23}, false, "minute is 61"},
        {"day 0", {0, 0, 0, 1, 0, 1, 23}, false, "day is 0"},
        {"31 April", {0, 0, 0, 1, 31, 4, 23}, false, "has 30 days"},
        {"29 February of 2023", {0, 0, 0, 1, 29, 2, 23}, false, "has 28 days"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::tm out{};
        std::string why;
        ASSERT_EQ(LocalTimeFrom(c.record.data(), now, out, why), c.ok) << why;
        if (c.ok) {
            EXPECT_EQ(out.tm_sec, c.record[0]);
            EXPECT_EQ(out.tm_min, c.record[1]);
            EXPECT_EQ(out.tm_hour, c.record[2]);
            EXPECT_EQ(out.tm_mday, c.record[4]);
            // The record's months start at 1 and tm's at 0, so December is 12 here and 11 there.
            EXPECT_EQ(out.tm_mon, c.record[5] - 1);
            EXPECT_EQ(out.tm_year + 1900, 2000 + c.record[6]);
            EXPECT_EQ(out.tm_wday, now.tm_wday);   // the board's day of week is not used
        } else {
            EXPECT_NE(why.find(c.whyHas), std::string::npos) << why;
        }
    }
}

TEST(RomImages, StepsAndPieces)
{
    // The step is the number of 16K banks an image takes, rounded up to 1, 2 or 4. The sizes sit
    // on both sides of each limit: 32,769 bytes need three banks and get a step of 4.
    EXPECT_EQ(RomBankStep(1), 1);
    EXPECT_EQ(RomBankStep(16384), 1);
    EXPECT_EQ(RomBankStep(16385), 2);
    EXPECT_EQ(RomBankStep(32768), 2);
    EXPECT_EQ(RomBankStep(32769), 4);
    EXPECT_EQ(RomBankStep(65536), 4);

    // On type 0 an image is cut at bank borders: 20,000 bytes become 16,384 in bank 4 and 3,616 in
    // bank 5. The address is 1 on each piece but the last, where it is 0. Types 1 and 2 get a
    // single piece, whatever its length.
    struct Piece {
        int bank, address, offset, length;
    };
    struct Case {
        const char* name;
        uint8_t type;
        int bank, n;
        std::vector<Piece> pieces;
    } cases[] = {
        {"20,000 bytes on type 0 from bank 4", 0, 4, 20000, {{4, 1, 0, 16384}, {5, 0, 16384, 3616}}},
        {"exactly one bank on type 0", 0, 7, 16384, {{7, 0, 0, 16384}}},
        {"64K on type 0", 0, 28, 65536, {{28, 1, 0, 16384}, {29, 1, 16384, 16384}, {30, 1, 32768, 16384}, {31, 0, 49152, 16384}}},
        {"type 1 in one transfer", 1, 4, 20000, {{4, 0, 0, 20000}}},
        {"type 2 in one transfer", 2, 64, 65536, {{64, 0, 0, 65536}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CFlashPiece> pieces = FlashPieces(c.type, c.bank, c.n);
        // Must hold before the loop, which indexes both lists with the same i.
        ASSERT_EQ(pieces.size(), c.pieces.size());
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].bank, c.pieces[i].bank);
            EXPECT_EQ(pieces[i].address, c.pieces[i].address);
            EXPECT_EQ(pieces[i].offset, c.pieces[i].offset);
            EXPECT_EQ(pieces[i].length, c.pieces[i].length);
        }
    }
}

TEST(RomImages, BootromSignaturePerType)
{
    // As long as the check may look, and zero elsewhere, so the few bytes set below are all that
    // can make the image match.
    Bytes plexo(kBootromSignatureReach, 0);
    plexo[524] = 0xED;
    plexo[525] = 0x4D;
    Bytes quendor(kBootromSignatureReach, 0);
    quendor[20] = 0xC9;
    quendor[21] = 0xED;
    quendor[22] = 0x45;
    quendor[256] = 0x02;
    // Differs from the accepted image in byte 256 alone, which proves that this byte is part of
    // the signature and not just the three at 20.
    Bytes quendorWrong256 = quendor;
    quendorWrong256[256] = 0x03;
    for (uint8_t type = 0; type < 4; ++type) {
        SCOPED_TRACE(int(type));
        EXPECT_EQ(LooksLikeBootrom(type, plexo.data()), type == 0);
        EXPECT_EQ(LooksLikeBootrom(type, quendor.data()), type != 0);
        EXPECT_FALSE(LooksLikeBootrom(type, quendorWrong256.data()));
    }
    // The bank is fixed at 0 for type 0 and at 3 for type 1. Types 2 and 3 take the one passed in
    // as the second argument.
    EXPECT_EQ(BootromBank(0, 60), 0);
    EXPECT_EQ(BootromBank(1, 60), 3);
    EXPECT_EQ(BootromBank(2, 60), 60);
    EXPECT_EQ(BootromBank(3, 60), 60);
}

TEST(RomBankDlg, TextsPerTypeAndSpinnerLimits)
{
    struct Limits {
        uint16_t count, reserved, first;
    };
    // Bank count, reserved bank and first bank, indexed by hardware type. The zeros of types 0 and
    // 1 don't keep the spinner from moving: those types stop by the 32-bank rule tested further
    // down.
    const Limits byType[4] = {{0, 0, 0}, {0, 0, 0}, {128, 60, 64}, {256, 60, 0}};
    // Makes a dialog as if just opened. The fields have to be set before OnInitDialog, since the
    // texts are read straight afterwards and depend on them.
    auto dialog = [&](uint8_t type, int bank, int step) {
        CRomBankDlg d;
        d.m_hardwareType = type;
        d.m_bankCount = byType[type].count;
        d.m_reservedBank = byType[type].reserved;
        d.m_firstBank = byType[type].first;
        d.m_bank = bank;
        d.m_step = step;
        d.OnInitDialog();
        return d;
    };

    // Type 2 shows bank numbers relative to its first bank, so 64 reads as 0, while the range uses
    // the real bank: 64 * 16,384 = $100000.
    CRomBankDlg vesper = dialog(2, 64, 1);
    EXPECT_EQ(vesper.m_bankText, "0");
    EXPECT_EQ(vesper.m_rangeText, "$100000 - $103FFF");
    EXPECT_EQ(vesper.m_noteText, "");
    vesper.OnDeltaPosBank(1);                // down
    EXPECT_EQ(vesper.m_bank, 63);
    EXPECT_EQ(vesper.m_bankText, "0");       // below the origin shows as 0
    EXPECT_EQ(vesper.m_noteText, "Reserved for BootRom Firmware");
    for (int i = 0; i < 4; ++i)
        vesper.OnDeltaPosBank(1);
    EXPECT_EQ(vesper.m_bank, 59);
    EXPECT_EQ(vesper.m_noteText, "Reserved for FPGA Configuration");
    // 60 * 16,384 = $F0000, and a step of 1 covers one bank up to $F3FFF.
    EXPECT_EQ(dialog(2, 60, 1).m_rangeText, "$F0000 - $F3FFF");
    EXPECT_EQ(dialog(2, 70, 1).m_bankText, "6");
    EXPECT_EQ(dialog(3, 30, 1).m_noteText, "");   // type 3 shows no notes

    // Types 0 and 1 stop at 32 - step going up and at 0 going down.
    CRomBankDlg plexo = dialog(0, 20, 4);
    // Two moves lead from 20 over 24 to 28, which is 32 - 4. The other three must change nothing,
    // and the range then spans all four banks, $70000 to $7FFFF.
    for (int i = 0; i < 5; ++i)
        plexo.OnDeltaPosBank(-1);
    EXPECT_EQ(plexo.m_bank, 28);
    EXPECT_EQ(plexo.m_rangeText, "$70000 - $7FFFF");
    CRomBankDlg low = dialog(1, 1, 2);
    low.OnDeltaPosBank(1);
    EXPECT_EQ(low.m_bank, 1);                // 1 - 2 would go below 0
    // 126 + 2 = 128 would start past the last bank, so the move is refused as a whole and not cut
    // short.
    CRomBankDlg vesperTop = dialog(2, 126, 2);
    vesperTop.OnDeltaPosBank(-1);
    EXPECT_EQ(vesperTop.m_bank, 126);        // 128 banks on type 2
}
