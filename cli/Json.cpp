// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Json.h"

#include "app/TextUtil.h"

namespace {
// The length of the valid UTF-8 sequence at `at`, or 0; `code` the character.
size_t Utf8Length(const std::string& text, size_t at, uint32_t& code)
{
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(at);
    size_t length = 0;
    code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    // Overlong forms, surrogates and codes past U+10FFFF are not UTF-8.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return length;
}
}  // namespace

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            out += Format("\\u%04X", c);
        } else if (c >= 0x80) {
            uint32_t code = 0;
            const size_t length = Utf8Length(text, i, code);
            if (length == 0) {
                out += Format("\\u%04X", c);
            } else if (code < 0xA0) {
                // C1 controls act on terminals: escaped as the controls below 0x20 are.
                out += Format("\\u%04X", code);
                i += length;
                continue;
            } else {
                out.append(text, i, length);
                i += length;
                continue;
            }
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    return out + "\"";
}

CJsonObject& CJsonObject::Raw(const char* key, const std::string& json)
{
    if (!m_fields.empty())
        m_fields += ", ";
    m_fields += JsonString(key) + ": " + json;
    return *this;
}

CJsonObject& CJsonObject::Text(const char* key, const std::string& value)
{
    return Raw(key, JsonString(value));
}

CJsonObject& CJsonObject::Number(const char* key, int64_t value)
{
    return Raw(key, std::to_string(value));
}

CJsonObject& CJsonObject::Bool(const char* key, bool value)
{
    return Raw(key, value ? "true" : "false");
}

CJsonObject& CJsonObject::Null(const char* key)
{
    return Raw(key, "null");
}

CJsonObject& CJsonObject::Numbers(const char* key, const std::vector<int>& values)
{
    std::string list = "[";
    for (size_t i = 0; i < values.size(); ++i)
        list += (i ? ", " : "") + std::to_string(values[i]);
    return Raw(key, list + "]");
}
