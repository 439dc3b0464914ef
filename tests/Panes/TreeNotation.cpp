#include "TreeNotation.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace kelvra::test {

namespace {

class Parser {
public:
    explicit Parser(const std::string& text) : m_text(text) {}

    PaneNode node() {
        skipSpace();
        const char c = peek();
        if (c == 'h' || c == 'v') {
            ++m_pos;
            expect('(');
            PaneBranch branch{Uuid::random(), c == 'h' ? SplitAxis::horizontal : SplitAxis::vertical, {}};
            while (true) {
                PaneNode child = node();
                skipSpace();
                double flex = 1.0;
                if (std::isdigit(static_cast<unsigned char>(peek())) || peek() == '-' || peek() == '.')
                    flex = number();
                branch.children.push_back({flex, std::move(child)});
                skipSpace();
                if (peek() == ',') {
                    ++m_pos;
                    continue;
                }
                expect(')');
                break;
            }
            return PaneNode(std::move(branch));
        }
        if (c >= 'A' && c <= 'Z') {
            ++m_pos;
            return PaneNode(PaneLeaf{letterId(c), PaneKind::terminal, std::nullopt});
        }
        throw std::invalid_argument("bad tree notation: " + m_text);
    }

    void finish() {
        skipSpace();
        if (m_pos != m_text.size())
            throw std::invalid_argument("trailing text in tree notation: " + m_text);
    }

private:
    char peek() const { return m_pos < m_text.size() ? m_text[m_pos] : '\0'; }
    void skipSpace() {
        while (m_pos < m_text.size() && m_text[m_pos] == ' ')
            ++m_pos;
    }
    void expect(char c) {
        skipSpace();
        if (peek() != c)
            throw std::invalid_argument(std::string("expected '") + c + "' in " + m_text);
        ++m_pos;
    }
    double number() {
        std::size_t used = 0;
        const double value = std::stod(m_text.substr(m_pos), &used);
        m_pos += used;
        return value;
    }

    std::string m_text;
    std::size_t m_pos = 0;
};

} // namespace

Uuid letterId(char letter) {
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-0000000000%02X", unsigned(letter));
    return *Uuid::parse(text);
}

PaneNode tree(const std::string& notation) {
    Parser parser(notation);
    PaneNode node = parser.node();
    parser.finish();
    return node;
}

std::string describe(const PaneNode& node) {
    if (const PaneLeaf* leaf = node.asLeaf()) {
        for (char c = 'A'; c <= 'Z'; ++c) {
            if (leaf->id == letterId(c))
                return std::string(1, c);
        }
        return "*";
    }
    const PaneBranch& branch = *node.asBranch();
    std::string text = branch.axis == SplitAxis::horizontal ? "h(" : "v(";
    for (std::size_t i = 0; i < branch.children.size(); ++i) {
        if (i > 0)
            text += ", ";
        char weight[32];
        std::snprintf(weight, sizeof weight, " %g", branch.children[i].flex);
        text += describe(branch.children[i].node) + weight;
    }
    return text + ")";
}

std::string describe(const std::optional<PaneNode>& node) {
    return node ? describe(*node) : "nothing";
}

const PaneNode& nodeAt(const PaneNode& root, const std::vector<int>& path) {
    const PaneNode* node = &root;
    for (int index : path) {
        if (!node->isBranch())
            throw std::invalid_argument("path runs through a leaf");
        node = &node->asBranch()->children.at(std::size_t(index)).node;
    }
    return *node;
}

const PaneBranch& branchAt(const PaneNode& root, const std::vector<int>& path) {
    const PaneNode& node = nodeAt(root, path);
    if (!node.isBranch())
        throw std::invalid_argument("path does not reach a branch");
    return *node.asBranch();
}

} // namespace kelvra::test
