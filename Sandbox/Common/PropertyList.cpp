#include "Common/PropertyList.h"

#include <charconv>

const PropertyList* PropertyList::find(std::string_view key) const
{
    if (const auto* dictionary = as<PropertyDictionary>()) {
        for (const auto& [name, value] : *dictionary) {
            if (name == key)
                return &value;
        }
    }
    return nullptr;
}

namespace {

class Reader {
public:
    explicit Reader(std::string_view text)
        : m_text(text)
    {
    }

    PropertyList document()
    {
        skipProlog();
        const auto root = openTag();
        if (root.name != "plist" || root.empty)
            fail("the document is not a plist");
        auto value = element();
        closeTag("plist");
        skipMisc();
        if (m_at != m_text.size())
            fail("text after the plist");
        return value;
    }

private:
    struct Tag {
        std::string name;
        bool empty = false;
    };

    [[noreturn]] void fail(const std::string& why) const
    {
        throw PropertyListError("malformed property list (" + why + " near byte " + std::to_string(m_at) + ")");
    }

    bool startsWith(std::string_view prefix) const { return m_text.substr(m_at).starts_with(prefix); }

    void skipSpace()
    {
        while (m_at < m_text.size() && std::string_view(" \t\r\n").find(m_text[m_at]) != std::string_view::npos)
            ++m_at;
    }

    void skipPast(std::string_view end)
    {
        const auto found = m_text.find(end, m_at);
        if (found == std::string_view::npos)
            fail("unterminated markup");
        m_at = found + end.size();
    }

    // Space, comments and processing instructions, which may stand between elements.
    void skipMisc()
    {
        for (;;) {
            skipSpace();
            if (startsWith("<!--"))
                skipPast("-->");
            else if (startsWith("<?"))
                skipPast("?>");
            else
                return;
        }
    }

    void skipProlog()
    {
        for (;;) {
            skipMisc();
            if (!startsWith("<!DOCTYPE"))
                return;
            skipPast(">");
        }
    }

    Tag openTag()
    {
        skipMisc();
        if (!startsWith("<") || startsWith("</"))
            fail("expected an element");
        ++m_at;
        Tag tag;
        while (m_at < m_text.size() && (std::isalnum(static_cast<unsigned char>(m_text[m_at]))))
            tag.name += m_text[m_at++];
        const auto end = m_text.find('>', m_at);
        if (tag.name.empty() || end == std::string_view::npos)
            fail("bad tag");
        tag.empty = m_text[end - 1] == '/';
        m_at = end + 1; // attributes, such as plist's version, are not needed
        return tag;
    }

    void closeTag(std::string_view name)
    {
        skipMisc();
        const auto expected = "</" + std::string(name) + ">";
        if (!startsWith(expected))
            fail("expected " + expected);
        m_at += expected.size();
    }

    // Character data up to the next tag, with its entities decoded.
    std::string text()
    {
        std::string result;
        while (m_at < m_text.size() && m_text[m_at] != '<') {
            if (m_text[m_at] != '&') {
                result += m_text[m_at++];
                continue;
            }
            const auto end = m_text.find(';', m_at);
            if (end == std::string_view::npos)
                fail("unterminated entity");
            result += entity(m_text.substr(m_at + 1, end - m_at - 1));
            m_at = end + 1;
        }
        if (startsWith("<![CDATA[")) {
            const auto end = m_text.find("]]>", m_at);
            if (end == std::string_view::npos)
                fail("unterminated CDATA");
            result += m_text.substr(m_at + 9, end - m_at - 9);
            m_at = end + 3;
            result += text();
        }
        return result;
    }

    std::string entity(std::string_view name) const
    {
        if (name == "amp")
            return "&";
        if (name == "lt")
            return "<";
        if (name == "gt")
            return ">";
        if (name == "quot")
            return "\"";
        if (name == "apos")
            return "'";
        unsigned code = 0;
        const bool hex = name.starts_with("#x");
        if (name.starts_with("#")) {
            const auto digits = name.substr(hex ? 2 : 1);
            const auto [end, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
            if (error == std::errc{} && end == digits.data() + digits.size() && code > 0 && code < 0x110000)
                return utf8(code);
        }
        fail("unknown entity &" + std::string(name) + ";");
    }

    static std::string utf8(unsigned code)
    {
        std::string out;
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
        return out;
    }

    std::string textElement(const Tag& tag)
    {
        if (tag.empty)
            return {};
        auto content = text();
        closeTag(tag.name);
        return content;
    }

    template <typename Number>
    Number number(const Tag& tag)
    {
        const auto content = textElement(tag);
        const auto first = content.find_first_not_of(" \t\r\n");
        const auto last = content.find_last_not_of(" \t\r\n");
        Number value{};
        const char* begin = first == std::string::npos ? content.data() : content.data() + first;
        const char* end = first == std::string::npos ? begin : content.data() + last + 1;
        if (begin < end && *begin == '+')
            ++begin;
        const auto [stop, error] = std::from_chars(begin, end, value);
        if (begin == end || error != std::errc{} || stop != end)
            fail("bad <" + tag.name + "> " + content);
        return value;
    }

    PropertyList element()
    {
        const auto tag = openTag();
        if (tag.name == "true" || tag.name == "false") {
            if (!tag.empty)
                closeTag(tag.name);
            return {tag.name == "true"};
        }
        if (tag.name == "string" || tag.name == "date" || tag.name == "data")
            return {textElement(tag)};
        if (tag.name == "integer")
            return {number<long long>(tag)};
        if (tag.name == "real")
            return {number<double>(tag)};
        if (tag.name == "array")
            return {array(tag)};
        if (tag.name == "dict")
            return {dictionary(tag)};
        fail("unknown element <" + tag.name + ">");
    }

    PropertyArray array(const Tag& tag)
    {
        PropertyArray items;
        if (tag.empty)
            return items;
        for (skipMisc(); !startsWith("</"); skipMisc())
            items.push_back(element());
        closeTag("array");
        return items;
    }

    PropertyDictionary dictionary(const Tag& tag)
    {
        PropertyDictionary entries;
        if (tag.empty)
            return entries;
        for (skipMisc(); !startsWith("</"); skipMisc()) {
            const auto key = openTag();
            if (key.name != "key")
                fail("expected <key> in a dict");
            auto name = textElement(key);
            for (const auto& entry : entries) {
                if (entry.key == name)
                    fail("key " + name + " twice");
            }
            entries.push_back({std::move(name), element()});
        }
        closeTag("dict");
        return entries;
    }

    std::string_view m_text;
    size_t m_at = 0;
};

} // namespace

PropertyList parsePropertyList(std::string_view xml)
{
    return Reader(xml).document();
}
