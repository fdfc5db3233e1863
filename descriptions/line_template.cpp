/*
 * Expands line templates into finished text lines. For each line the condition in front is tested
 * first and removed, then the line is either replaced by a prepared block or has its placeholders
 * filled with escaped values. A malformed line or an unset name throws std::logic_error, but only
 * if its condition keeps the line. Lines are appended to the caller's list, so several expansions
 * can build up one block.
 */
#include "descriptions/line_template.h"

#include "common/xml_chars.h"

#include <stdexcept>

namespace descriptions {

namespace {
// Splits "[flag]rest" / "[!flag]rest"; true when the line is kept.
bool lineKept(QStringView& line, const TemplateFields& fields)
{
    // A line without a leading bracket is unconditional. On "[!four]text" the view is cut down to
    // "text", and the line is kept only while "four" is not set.
    if (!line.startsWith(u'[')) return true;
    const qsizetype close = line.indexOf(u']');
    if (close < 0) throw std::logic_error("template line without closing ]");
    QStringView name = line.mid(1, close - 1);
    const bool negated = name.startsWith(u'!');
    if (negated) name = name.mid(1);
    line = line.mid(close + 1);
    const bool set = fields.flags.count(name.toString().toStdString()) > 0;
    return set != negated;
}

// Copies the text between placeholders as it is and escapes only the values. Inserted values are
// not scanned again, so a brace inside one stays plain text.
QString substitute(QStringView line, const TemplateFields& fields)
{
    QString out;
    qsizetype pos = 0;
    while (true) {
        const qsizetype open = line.indexOf(u'{', pos);
        if (open < 0) break;
        const qsizetype close = line.indexOf(u'}', open);
        if (close < 0) throw std::logic_error("template line without closing }");
        out += line.mid(pos, open - pos);
        const std::string key = line.mid(open + 1, close - open - 1).toString().toStdString();
        const auto it = fields.values.find(key);
        if (it == fields.values.end()) throw std::logic_error("template value missing: " + key);
        out += xmlAttributeText(it->second);
        pos = close + 1;
    }
    out += line.mid(pos);
    return out;
}
} // namespace

void expandTemplate(std::span<const char* const> lines, const TemplateFields& fields, QStringList& out)
{
    for (const char* raw : lines) {
        const QString text = QString::fromUtf8(raw);
        QStringView line = text;
        if (!lineKept(line, fields)) continue;
        if (line.startsWith(u'@')) {
            const std::string name = line.mid(1).toString().toStdString();
            const auto it = fields.blocks.find(name);
            if (it == fields.blocks.end()) throw std::logic_error("template block missing: " + name);
            // Block lines go in without substitution or escaping, because they were expanded
            // already; a second pass would escape their markup.
            out += it->second;
            continue;
        }
        out << substitute(line, fields);
    }
}

QString xmlAttributeText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); continue;
        case '<': out += QStringLiteral("&lt;"); continue;
        case '>': out += QStringLiteral("&gt;"); continue;
        case '"': out += QStringLiteral("&quot;"); continue;
        default: break;
        }
        char32_t code = c.unicode();
        // A valid surrogate pair is read as one code point and its second half skipped, so U+1F600
        // becomes "&#128512;" rather than two invalid references. A lone half keeps its own code
        // and fails the check below.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text[i + 1]);
            ++i;
        }
        // What XML does not allow (control characters, half a pair alone, U+FFFE, U+FFFF) is dropped:
        // no reader takes it, not even as a reference.
        if (!common::isXmlChar(code)) continue;
        // Tabs and line ends would be folded to blanks by a parser.
        if (code == '\t' || code == '\n' || code == '\r' || code > 0x7E)
            out += QStringLiteral("&#%1;").arg(uint(code));
        else
            out += QChar(char16_t(code));
    }
    return out;
}

} // namespace descriptions
