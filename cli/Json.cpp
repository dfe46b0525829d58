// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Json.h"

#include "base/TextUtil.h"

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

// A run of valid UTF-8 as the library escapes it, without the quotes; then
// what it leaves as it is but a terminal would act on: DEL and the C1
// controls (U+0080..U+009F, two bytes C2 80..C2 9F in UTF-8).
std::string EscapedRun(const std::string& run)
{
    const std::string dumped = CJson(run).dump();
    std::string out;
    out.reserve(dumped.size());
    for (size_t i = 1; i + 1 < dumped.size(); ++i) {
        const auto c = static_cast<uint8_t>(dumped[i]);
        if (c == 0x7F) {
            out += "\\u007F";
        } else if (c == 0xC2 && (static_cast<uint8_t>(dumped[i + 1]) & 0xE0) == 0x80) {
            out += Format("\\u%04X", static_cast<uint8_t>(dumped[i + 1]));
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
}  // namespace

std::string JsonString(const std::string& text)
{
    // The library takes valid UTF-8 only; each byte outside it is written here.
    std::string out = "\"";
    size_t run = 0;                          // where the valid text not yet written begins
    for (size_t i = 0; i < text.size();) {
        uint32_t code = 0;
        const auto c = static_cast<uint8_t>(text[i]);
        const size_t length = c < 0x80 ? 1 : Utf8Length(text, i, code);
        if (length > 0) {
            i += length;
            continue;
        }
        out += EscapedRun(text.substr(run, i - run));
        out += Format("\\u%04X", c);
        run = ++i;
    }
    out += EscapedRun(text.substr(run));
    return out + "\"";
}

std::string JsonText(const CJson& value)
{
    std::string out;
    switch (value.type()) {
    case CJson::value_t::object:
        for (const auto& item : value.items())
            out += (out.empty() ? "" : ", ") + JsonString(item.key()) + ": " + JsonText(item.value());
        return "{" + out + "}";
    case CJson::value_t::array:
        for (const CJson& item : value)
            out += (out.empty() ? "" : ", ") + JsonText(item);
        return "[" + out + "]";
    case CJson::value_t::string:
        return JsonString(value.get_ref<const std::string&>());
    default:
        return value.dump();                 // numbers, true, false, null
    }
}

CJsonObject& CJsonObject::Text(const char* key, const std::string& value)
{
    m_object[key] = value;
    return *this;
}

CJsonObject& CJsonObject::Number(const char* key, int64_t value)
{
    m_object[key] = value;
    return *this;
}

CJsonObject& CJsonObject::Bool(const char* key, bool value)
{
    m_object[key] = value;
    return *this;
}

CJsonObject& CJsonObject::Null(const char* key)
{
    m_object[key] = nullptr;
    return *this;
}

CJsonObject& CJsonObject::Numbers(const char* key, const std::vector<int>& values)
{
    m_object[key] = values;
    return *this;
}
