// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ids of the controls, one namespace per window or dialog (a dialog's ids
// are its own: 1019 is "zx Address" in the main window and "Address" in the
// range dialog). The window names each widget after its id, so the tests and
// the comments of CMainControls find a control by the same number.

namespace MainControlId {

// Transfer area
constexpr int kTxBlock = 1000;
constexpr int kRxBlock = 1003;
constexpr int kLogIn = 1004;                 // "Log IN" / "Log OUT"
constexpr int kMemoryMapBank = 1009;         // beside "0xC000 - 0xFFFF r/w"
constexpr int kZxAddress = 1019;
constexpr int kLength = 1020;
constexpr int kBufferAddress = 1033;
constexpr int kKeepAddress = 1034;
constexpr int kStatus = 1035;
constexpr int kJump = 1036;
constexpr int kJumpAddress = 1037;
// Address presets
constexpr int kPresetScreen = 1038;
constexpr int kPresetFirst16K = 1039;
constexpr int kPresetRomSpace = 1040;
constexpr int kPreset48K = 1041;
constexpr int kPresetUpper16K = 1042;
constexpr int kPreset30000 = 1043;
constexpr int kPreset0x8000 = 1044;
constexpr int kPreset40000 = 1047;

// $7FFD
constexpr int kCurrent7FFD = 1005;
constexpr int kRamBankSpin = 1021;
constexpr int kRamBankText = 1022;
constexpr int kScreen0 = 1023;
constexpr int kScreen1 = 1024;
constexpr int kUpdate7FFD = 1025;
constexpr int kRomA14 = 1088;
constexpr int kLock = 1092;
// $1FFD
constexpr int kCurrent1FFD = 1050;
constexpr int kUpdate1FFD = 1084;
constexpr int kD0SpecialMode = 1085;
constexpr int kD1 = 1086;
constexpr int kD2RomA15 = 1087;
// $24DF
constexpr int kCurrent24DF = 1006;
constexpr int kRomBankSpin = 1026;
constexpr int kRomBankText = 1027;
constexpr int kClockSpin = 1028;
constexpr int kClockText = 1029;
constexpr int kShadowWrite = 1030;
constexpr int kShadowRead = 1031;
constexpr int kUpdate24DF = 1032;
constexpr int kGroup24DF = 1074;
// $34DF
constexpr int kCurrent34DF = 1045;
constexpr int kUpdate34DF = 1046;
constexpr int kInt2 = 1071;
constexpr int kMode128K = 1072;
constexpr int kGroup34DF = 1075;
constexpr int kFlashWriteEnable = 1080;
constexpr int kContextDisable = 1081;
constexpr int kRegsLock = 1082;
constexpr int kFastpageC000 = 1110;
// $54DF / $64DF
constexpr int kUpdate54DF = 1048;
constexpr int kValue54DF = 1055;
constexpr int kFastPage = 1111;
constexpr int kRam = 1112;
constexpr int kRom = 1113;
constexpr int kFastPageBankSpin = 1114;
constexpr int kFastPageBankText = 1115;
constexpr int kFastPageWrite = 1116;
constexpr int kValue64DF = 1117;
constexpr int kDdrMsbSpin = 1118;
constexpr int kDdrMsbText = 1119;

// Track bars of the view
constexpr int kLowThreshold = 1093;
constexpr int kHighThreshold = 1094;

}  // namespace MainControlId

// "Com Port Selection"
namespace ComPortControlId {
constexpr int kSpin = 1001;
constexpr int kNumber = 1002;
}  // namespace ComPortControlId

// The range dialog of "Load / Save Memory Block"
namespace AddrLenControlId {
constexpr int kAddress = 1019;
constexpr int kLength = 1020;
}  // namespace AddrLenControlId
