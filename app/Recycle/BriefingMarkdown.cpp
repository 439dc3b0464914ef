#include "Recycle/BriefingMarkdown.h"

#include <QChar>
#include <QStringView>

#include <optional>

namespace kelvra::BriefingMarkdown {

namespace {

bool isHorizontalSpace(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

QStringView trimmed(QStringView line) {
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && isHorizontalSpace(line[begin]))
        ++begin;
    while (end > begin && isHorizontalSpace(line[end - 1]))
        --end;
    return line.sliced(begin, end - begin);
}

// Blank: nothing left once white space and line breaks go from both ends.
bool isBlank(QStringView text) { return text.trimmed().isEmpty(); }

std::optional<Heading> headingLevel(QStringView line) {
    int hashes = 0;
    while (hashes < 6 && hashes < line.size() && line[hashes] == u'#')
        ++hashes;
    if (hashes == 0 || hashes == line.size() || line[hashes] != u' ')
        return std::nullopt;
    const QStringView text = trimmed(line.sliced(hashes));
    if (text.isEmpty())
        return std::nullopt;
    return Heading{hashes, text.toString()};
}

bool isRule(QStringView line) {
    if (line.size() < 3)
        return false;
    const QChar mark = line[0];
    if (mark != u'-' && mark != u'*' && mark != u'_')
        return false;
    for (const QChar c : line)
        if (c != mark)
            return false;
    return true;
}

// One code point at `at` (a surrogate pair counts as one); advances `at` past it.
char32_t codePointAt(QStringView text, qsizetype& at) {
    const QChar first = text[at++];
    if (first.isHighSurrogate() && at < text.size() && text[at].isLowSurrogate())
        return QChar::surrogateToUcs4(first, text[at++]);
    return first.unicode();
}

std::optional<QString> numberedItem(QStringView line) {
    qsizetype at = 0;
    int digits = 0;
    while (at < line.size()) {
        qsizetype next = at;
        if (!QChar::isNumber(codePointAt(line, next)))
            break;
        if (++digits > 4)
            return std::nullopt;
        at = next;
    }
    if (digits == 0 || at >= line.size() || (line[at] != u'.' && line[at] != u')'))
        return std::nullopt;
    ++at;
    if (at >= line.size() || line[at] != u' ')
        return std::nullopt;
    return trimmed(line.sliced(at)).toString();
}

class Parser {
public:
    std::vector<Block> run(const QString& text) {
        for (QStringView line : QStringView(text).tokenize(u'\n')) {
            // Lines of a CR LF text lose their CR.
            if (line.endsWith(u'\r'))
                line.chop(1);
            take(line);
        }
        if (m_inCode)
            m_blocks.emplace_back(Code{m_code.join(u'\n')});
        flushParagraph();
        flushLists();
        return std::move(m_blocks);
    }

private:
    void take(QStringView line) {
        const QStringView trim = trimmed(line);
        if (trim.startsWith(u"```")) {
            if (m_inCode) {
                m_blocks.emplace_back(Code{m_code.join(u'\n')});
                m_code.clear();
                m_inCode = false;
            } else {
                flushParagraph();
                flushLists();
                m_inCode = true;
            }
            return;
        }
        if (m_inCode) {
            m_code.append(line.toString());
            return;
        }
        if (trim.isEmpty()) {
            flushParagraph();
            flushLists();
            return;
        }
        if (auto heading = headingLevel(trim)) {
            flushParagraph();
            flushLists();
            m_blocks.emplace_back(std::move(*heading));
            return;
        }
        if (isRule(trim)) {
            flushParagraph();
            flushLists();
            m_blocks.emplace_back(Rule{});
            return;
        }
        if (trim.startsWith(u"- ") || trim.startsWith(u"* ") || trim.startsWith(u"+ ")) {
            flushParagraph();
            if (!m_numbered.isEmpty())
                m_blocks.emplace_back(Numbered{std::exchange(m_numbered, {})});
            m_bullets.append(trim.sliced(2).toString());
            return;
        }
        if (auto item = numberedItem(trim)) {
            flushParagraph();
            if (!m_bullets.isEmpty())
                m_blocks.emplace_back(Bullets{std::exchange(m_bullets, {})});
            m_numbered.append(std::move(*item));
            return;
        }
        const bool indented = line.startsWith(u"  ");
        if (indented && !m_bullets.isEmpty()) {
            m_bullets.last() += u' ' + trim.toString();
            return;
        }
        if (indented && !m_numbered.isEmpty()) {
            m_numbered.last() += u' ' + trim.toString();
            return;
        }
        flushLists();
        m_paragraph.append(line.toString());
    }

    void flushParagraph() {
        const QString joined = m_paragraph.join(u'\n');
        if (!isBlank(joined))
            m_blocks.emplace_back(Paragraph{joined});
        m_paragraph.clear();
    }
    void flushLists() {
        if (!m_bullets.isEmpty())
            m_blocks.emplace_back(Bullets{std::exchange(m_bullets, {})});
        if (!m_numbered.isEmpty())
            m_blocks.emplace_back(Numbered{std::exchange(m_numbered, {})});
    }

    std::vector<Block> m_blocks;
    QStringList m_paragraph;
    QStringList m_bullets;
    QStringList m_numbered;
    QStringList m_code;
    bool m_inCode = false;
};

} // namespace

std::vector<Block> parse(const QString& text) { return Parser().run(text); }

} // namespace kelvra::BriefingMarkdown
