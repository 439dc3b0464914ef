#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace kelvra {

// The text of one diff line. The lines parsed from one diff share a single read-only copy of its
// bytes, so a diff of hundreds of megabytes costs one buffer instead of one allocation per line;
// each DiffText keeps that buffer alive, so a line stays valid wherever it is copied to.
class DiffText final {
public:
    DiffText() = default;
    // A text with a buffer of its own (lines built by hand, cut lines).
    DiffText(std::string text);
    explicit DiffText(std::string_view text) : DiffText(std::string(text)) {}
    explicit DiffText(const char* text) : DiffText(std::string(text)) {}
    // A slice of a shared buffer; `slice` must lie inside *buffer.
    DiffText(std::shared_ptr<const std::string> buffer, std::string_view slice)
        : m_buffer(std::move(buffer)), m_view(slice) {}

    std::string_view view() const { return m_view; }
    operator std::string_view() const { return m_view; }
    std::string str() const { return std::string(m_view); }
    bool empty() const { return m_view.empty(); }
    std::size_t size() const { return m_view.size(); }

    friend bool operator==(const DiffText& a, const DiffText& b) { return a.m_view == b.m_view; }
    friend bool operator==(const DiffText& a, std::string_view b) { return a.m_view == b; }
    friend bool operator==(const DiffText& a, const std::string& b) { return a.m_view == b; }
    friend bool operator==(const DiffText& a, const char* b) { return a.m_view == b; }

private:
    std::shared_ptr<const std::string> m_buffer;
    std::string_view m_view;
};

std::ostream& operator<<(std::ostream& stream, const DiffText& text);

} // namespace kelvra
