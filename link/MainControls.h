// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The values of the main window's controls, as the members that the window
// exchanges with its widgets. Handlers read and write only these; the window
// copies them to and from its widgets on ReadControls / WriteControls.

#include <string>

// Where the picture thresholds' track bars start, in the controls and in
// the view's own copy alike.
constexpr int kDefaultLowThreshold = 130;
constexpr int kDefaultHighThreshold = 180;

struct CMainControls {
    // Transfer area
    std::string zxAddress = "16384";         // 1019
    std::string length = "6912";             // 1020
    std::string bufferAddress = "0";         // 1033
    std::string jumpAddress = "0";           // 1037
    std::string status;                      // 1035
    bool keepAddress = false;                // 1034
    std::string memoryMapBank;               // 1009, beside "0xC000 - 0xFFFF r/w"
    std::string logInButton = "Log IN";      // 1004

    // $7FFD
    std::string current7FFD;                 // 1005
    std::string ramBankText;                 // 1022
    int screen = 0;                          // 1023 "Screen 0" = 0, 1024 "Screen 1" = 1
    bool romA14 = false;                     // 1088
    bool lock = false;                       // 1092
    // $1FFD
    std::string current1FFD;                 // 1050
    bool d0SpecialMode = false;              // 1085
    bool d1 = false;                         // 1086
    bool d2RomA15 = false;                   // 1087
    // $24DF
    std::string current24DF;                 // 1006
    std::string clockText;                   // 1029
    std::string romBankText;                 // 1027
    bool shadowWrite = false;                // 1030
    bool shadowRead = false;                 // 1031
    // $34DF
    std::string current34DF;                 // 1045
    bool mode128K = false;                   // 1072
    bool int2 = false;                       // 1071
    bool flashWriteEnable = false;           // 1080
    bool contextDisable = false;             // 1081
    bool regsLock = false;                   // 1082
    bool fastpageC000 = false;               // 1110
    // $54DF / $64DF
    std::string value54DF;                   // 1055
    bool fastPage = false;                   // 1111
    bool fastPageWrite = false;              // 1116
    int ramRom = 0;                          // 1112 "Ram" = 0, 1113 "Rom" = 1
    std::string fastPageBankText;            // 1115
    std::string value64DF;                   // 1117
    std::string ddrMsbText;                  // 1119

    // Enabling by hardware type
    bool ddrMsbEnabled = false;              // 1118
    bool flashWriteEnabled = true;           // 1080
    bool fastpageC000Enabled = false;        // 1110
    bool shadowEnabled = false;              // 1030, 1031

    // Track bars 1093 (lower) and 1094 (upper), range 0..255
    int lowThreshold = kDefaultLowThreshold;
    int highThreshold = kDefaultHighThreshold;

    // Options > Hardware: the checked entry, -1 for none
    int checkedHardware = -1;
};
