#include "ReadsStreamBuf.h"

namespace kelvra::test {

ReadsStreamBuf::ReadsStreamBuf(std::vector<std::string> reads) : m_reads(std::move(reads)) {}

ReadsStreamBuf::int_type ReadsStreamBuf::underflow() {
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    while (m_next < m_reads.size() && m_reads[m_next].empty())
        ++m_next;
    if (m_next == m_reads.size())
        return traits_type::eof();
    std::string& read = m_reads[m_next++];
    setg(read.data(), read.data(), read.data() + read.size());
    return traits_type::to_int_type(*gptr());
}

} // namespace kelvra::test
