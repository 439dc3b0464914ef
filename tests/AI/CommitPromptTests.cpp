#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "AI/CharacterCut.h"
#include "AI/CommitMessageGenerator.h"
#include "RowPrinter.h"
#include "Workspaces/RowName.h"

namespace kelvra {
namespace {

using test::PrintTo;

using Context = CommitMessageGenerator::Context;

struct PromptRow {
    std::string name;
    std::string draft;
    Context context;
    std::string expected;
};

class CommitUserPrompt : public testing::TestWithParam<PromptRow> {};

TEST_P(CommitUserPrompt, JoinsTheSectionsThatApply) {
    EXPECT_EQ(CommitMessageGenerator::buildUserPrompt(GetParam().draft, GetParam().context), GetParam().expected);
}

const std::string kStatusTitle = "Changed files (git status --porcelain):\n";
const std::string kDiffTitle = "Diff of tracked changes:\n";

std::vector<std::string> numberedPaths(int count) {
    std::vector<std::string> paths;
    for (int i = 1; i <= count; ++i)
        paths.push_back("p" + std::to_string(i));
    return paths;
}

std::string joinedPaths(int count) {
    std::string text;
    for (const auto& path : numberedPaths(count))
        text += (text.empty() ? "" : "\n") + path;
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CommitUserPrompt,
    testing::Values(
        PromptRow{"NothingAtAll", "", {}, kStatusTitle},
        PromptRow{"StatusListingOnly", " \n\t", Context{"", {}, {}, {}, " D gone.txt\n"}, kStatusTitle + " D gone.txt\n"},
        PromptRow{"EverySection", "  fix the \"parser\"\n\n",
                  Context{"DIFF", {"a.txt", "b.txt"}, {"PA", "PB"}, {"feat: x", "fix: y"}, ""},
                  "Recent commit subjects (style reference only):\nfeat: x\nfix: y\n\n"
                  "User's rough description (the intent to preserve):\nfix the \"parser\"\n\n" +
                      kDiffTitle + "DIFF\n\nUntracked (new) files:\na.txt\nb.txt\n\nContents of new files:\nPA\nPB"},
        PromptRow{"TrackedDiffWithoutUntrackedHasNoStatus", "", Context{"DIFF", {}, {}, {}, "ignored"}, kDiffTitle + "DIFF"},
        PromptRow{"UntrackedWithoutPreviews", "", Context{"", {"x y.txt"}, {}, {}, ""}, "Untracked (new) files:\nx y.txt"},
        PromptRow{"ElevenPathsAllListed", "", Context{"", numberedPaths(11), {"P"}, {}, ""},
                  "Untracked (new) files:\n" + joinedPaths(11) + "\n\nContents of new files:\nP"},
        PromptRow{"TrackedDiffCutAt16000", "", Context{std::string(20000, 'd'), {}, {}, {}, ""},
                  kDiffTitle + std::string(16000, 'd')},
        PromptRow{"TrackedDiffCutCountsCharactersNotBytes", "",
                  Context{[] {
                              std::string diff;
                              for (int i = 0; i < 16001; ++i)
                                  diff += "e\xCC\x81"; // e and a combining acute: one character
                              return diff;
                          }(),
                          {}, {}, {}, ""},
                  [] {
                      std::string cut = kDiffTitle;
                      for (int i = 0; i < 16000; ++i)
                          cut += "e\xCC\x81";
                      return cut;
                  }()},
        PromptRow{"PreviewsCutAt4000Together", "",
                  Context{"", {"a", "b", "c", "d"}, std::vector<std::string>(4, std::string(1200, 'v')), {}, ""},
                  "Untracked (new) files:\na\nb\nc\nd\n\nContents of new files:\n" + [] {
                      const std::string previews = std::string(1200, 'v') + "\n" + std::string(1200, 'v') + "\n" +
                                                   std::string(1200, 'v') + "\n" + std::string(1200, 'v');
                      return previews.substr(0, 4000);
                  }()}),
    [](const auto& row) { return test::rowName(row); });

TEST(CommitSystemInstruction, FourParagraphsAndTheDraftParagraphOnlyForARealDraft) {
    const std::string base =
        "You write git commit messages for the changes you are given.\n\n"
        "Subject: one imperative line under 72 characters naming the primary change. If the recent commit subjects "
        "provided follow a convention (prefixes like \"feat:\", \"fix:\", \"docs:\"), match it.\n\n"
        "Body: unless the change is trivial, add a blank line and then short \"- \" bullets, most significant first, "
        "covering every distinct change \u2014 what changed and, where the diff makes it clear, why. Wrap bullets "
        "under 72 columns.\n\n"
        "Describe only what is in the changes \u2014 never invent edits, files, or motivations that are not visible. "
        "Output only the raw commit message: no code fences, no quotes, no commentary.";
    EXPECT_EQ(CommitMessageGenerator::systemInstruction(""), base);
    EXPECT_EQ(CommitMessageGenerator::systemInstruction(" \n \t\n"), base);
    EXPECT_EQ(CommitMessageGenerator::systemInstruction("rename the flag"),
              base + "\n\nThe user typed a rough description of the change. Treat it as the statement of intent: "
                     "preserve its meaning and any identifiers it names, and refine it into the final message using "
                     "the diff for the concrete details.");
}

struct CleanRow {
    std::string name;
    std::string answer;
    std::string expected;
};

class CommitAnswerCleaning : public testing::TestWithParam<CleanRow> {};

TEST_P(CommitAnswerCleaning, StripsFencesAndQuotes) {
    EXPECT_EQ(CommitMessageGenerator::cleaned(GetParam().answer), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CommitAnswerCleaning,
    testing::Values(CleanRow{"Plain", "  feat: add x\n\n- more\n ", "feat: add x\n\n- more"},
                    CleanRow{"Fenced", "```\nfeat: add x\n```", "feat: add x"},
                    CleanRow{"FenceWithLanguageTag", "```text\nfeat: add x\n\n- detail\n```\n", "feat: add x\n\n- detail"},
                    CleanRow{"ClosingFenceWithBlanks", "```\nfix: y\n  ``` \t", "fix: y"},
                    CleanRow{"SixCharactersUnchanged", "``````", "``````"},
                    CleanRow{"SevenCharactersEmptied", "```x```", ""},
                    CleanRow{"TextBeforeClosingFenceKept", "```\nfix: y\nlast line```", "fix: y\nlast line```"},
                    CleanRow{"TwoFenceLinesEmpty", "```\n```", ""},
                    CleanRow{"QuotedTrimmed", "\" fix: quote \"", "fix: quote"},
                    CleanRow{"QuoteInsideKept", "\"say \"hi\" now\"", "\"say \"hi\" now\""},
                    CleanRow{"TwoQuotesOnly", "\"\"", "\"\""},
                    CleanRow{"FencedAndQuoted", "```\n\"fix: z\"\n```", "fix: z"},
                    CleanRow{"OnlyWhiteSpace", " \n\t ", ""}),
    [](const auto& row) { return test::rowName(row); });

struct CutRow {
    std::string name;
    std::string text;
    std::size_t limit;
    std::string expected;
};

class CharacterCutPrefix : public testing::TestWithParam<CutRow> {};

TEST_P(CharacterCutPrefix, KeepsWholeCharacters) {
    EXPECT_EQ(CharacterCut::prefix(GetParam().text, GetParam().limit), GetParam().expected);
}

const std::string kFamily = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"; // man ZWJ woman ZWJ girl
const std::string kFlag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";                                             // DE

INSTANTIATE_TEST_SUITE_P(
    Rows, CharacterCutPrefix,
    testing::Values(CutRow{"AsciiCut", "abcdef", 3, "abc"},
                    CutRow{"ShorterThanLimit", "abc", 10, "abc"},
                    CutRow{"BytesWithinLimit", "e\xCC\x81" "e\xCC\x81", 6, "e\xCC\x81" "e\xCC\x81"},
                    CutRow{"CombiningMarkStaysWithBase", "e\xCC\x81" "xyz", 1, "e\xCC\x81"},
                    CutRow{"EmojiSequenceIsOneCharacter", kFamily + kFamily + "a", 2, kFamily + kFamily},
                    CutRow{"FlagPairIsOneCharacter", kFlag + kFlag + "!", 1, kFlag},
                    CutRow{"CarriageReturnLineFeedIsOneCharacter", "a\r\nb\r\nc", 4, "a\r\nb\r\n"},
                    CutRow{"ZeroLimit", "abc", 0, ""}),
    [](const auto& row) { return test::rowName(row); });

// A text far larger than anything readable: only its first pages are mapped, the rest would
// fault on the first touch. Cutting it must read no further than the cut.
TEST(CharacterCutPrefixOfHugeText, ReadsOnlyUpToTheCut) {
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    const std::size_t mapped = 400u * 1024 * 1024;
    const std::size_t readable = 64 * page;
    void* region = ::mmap(nullptr, mapped, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(region, MAP_FAILED);
    ASSERT_EQ(::mprotect(region, readable, PROT_READ | PROT_WRITE), 0);
    char* bytes = static_cast<char*>(region);
    for (std::size_t i = 0; i < readable; i += 3) {
        bytes[i] = 'e';
        if (i + 2 < readable) {
            bytes[i + 1] = '\xCC';
            bytes[i + 2] = '\x81';
        }
    }
    const std::string_view huge(bytes, mapped);
    const std::string_view cut = CharacterCut::prefix(huge, 16000);
    EXPECT_EQ(cut.size(), 16000u * 3);
    EXPECT_EQ(cut.data(), bytes);
    ::munmap(region, mapped);
}

} // namespace
} // namespace kelvra
