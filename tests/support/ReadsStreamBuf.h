#pragma once

#include <streambuf>
#include <string>
#include <vector>

namespace kelvra::test {

// Input as a pipe delivers it, for code that reads a stream: each string is what one read
// returns, so a test (or the fuzz target) decides where messages are cut.
class ReadsStreamBuf final : public std::streambuf {
public:
    explicit ReadsStreamBuf(std::vector<std::string> reads);

protected:
    int_type underflow() override;

private:
    std::vector<std::string> m_reads;
    std::size_t m_next = 0;
};

} // namespace kelvra::test
