// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// JSON for scripts: one object per line. Texts from a card or a file may
// hold any byte; the output is always valid UTF-8 JSON.

#include <cstdint>
#include <string>
#include <vector>

// `text` as a JSON string, quotes included. Valid UTF-8 passes as it is;
// control characters, quotes and backslashes are escaped; a byte that is
// not part of valid UTF-8 stands for the character of that code (as in
// Latin-1), written as \u00XX.
std::string JsonString(const std::string& text);

// An object written field by field, in the order given.
class CJsonObject {
public:
    CJsonObject& Text(const char* key, const std::string& value);
    CJsonObject& Number(const char* key, int64_t value);
    CJsonObject& Bool(const char* key, bool value);
    CJsonObject& Null(const char* key);
    CJsonObject& Numbers(const char* key, const std::vector<int>& values);
    // The object on one line, "\n" included.
    std::string Line() const { return "{" + m_fields + "}\n"; }

private:
    CJsonObject& Raw(const char* key, const std::string& json);
    std::string m_fields;
};
