// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// JSON for scripts: one object per line. The document is built with
// nlohmann-json; texts from a card or a file may hold any byte, and the
// output is always valid UTF-8 JSON that cannot act on a terminal.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

// A JSON document whose objects keep their fields in the order given.
// Strings hold bytes as they came (a name from the card); JsonText writes them.
using CJson = nlohmann::ordered_json;

// `text` as a JSON string, quotes included. Valid UTF-8 passes as it is;
// control characters (C1 and DEL among them), quotes and backslashes are
// escaped; a byte that is not part of valid UTF-8 stands for the character
// of that code (as in Latin-1), written as \u00XX.
std::string JsonString(const std::string& text);

// `value` on one line, as tarvic-cli has always written it: ", " between
// items, ": " after a key, every string (keys too) as JsonString writes it.
std::string JsonText(const CJson& value);

// An object written field by field, in the order given.
class CJsonObject {
public:
    CJsonObject& Text(const char* key, const std::string& value);
    CJsonObject& Number(const char* key, int64_t value);
    CJsonObject& Bool(const char* key, bool value);
    CJsonObject& Null(const char* key);
    CJsonObject& Numbers(const char* key, const std::vector<int>& values);
    // The object on one line, "\n" included.
    std::string Line() const { return JsonText(m_object) + "\n"; }

private:
    CJson m_object = CJson::object();
};
