#include "Git/GitDiffArguments.h"

#include <iterator>

namespace kelvra::GitDiffArguments {

namespace {

std::vector<std::string> joined(std::vector<std::string> head, std::vector<std::string> rest) {
    head.insert(head.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
    return head;
}

} // namespace

std::vector<std::string> patch(std::vector<std::string> rest) {
    return joined({"-c", "diff.noprefix=false", "-c", "diff.mnemonicPrefix=false", "diff", "--no-ext-diff",
                   "--no-color"},
                  std::move(rest));
}

std::vector<std::string> numstat(std::vector<std::string> rest) {
    return joined({"diff", "--numstat"}, std::move(rest));
}

} // namespace kelvra::GitDiffArguments
