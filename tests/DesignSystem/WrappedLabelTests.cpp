// The wrapped label answers every height question as a plain word-wrapped label would, through
// changes of text, font and format that its remembered measurement must not outlive.
#include "DesignSystem/WrappedLabel.h"

#include <QLabel>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kelvra {
namespace {

struct Step {
    std::string name;
    std::function<void(QLabel&)> change;
};

TEST(WrappedLabel, MeasuresAsAWrappedLabelAcrossChanges) {
    WrappedLabel wrapped;
    QLabel reference;
    reference.setTextFormat(Qt::PlainText);
    reference.setWordWrap(true);
    const std::vector<Step> steps{
        {"ShortText", [](QLabel& l) { l.setText("claude"); }},
        {"LongText", [](QLabel& l) { l.setText("git commit -m 'a message long enough to wrap over a few lines'"); }},
        {"SameTextAgain", [](QLabel& l) { l.setText("git commit -m 'a message long enough to wrap over a few lines'"); }},
        {"LargerFont",
         [](QLabel& l) {
             QFont font = l.font();
             font.setPointSizeF(font.pointSizeF() * 2);
             l.setFont(font);
         }},
        {"RichTextOfTheSameWords",
         [](QLabel& l) {
             l.setTextFormat(Qt::RichText);
             l.setText("git commit -m <b>'a message long enough to wrap over a few lines'</b>");
         }},
        {"BackToPlain",
         [](QLabel& l) {
             l.setTextFormat(Qt::PlainText);
             l.setText("(interactive input)");
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change(wrapped);
        step.change(reference);
        // Each step is first measured at the width the step before it was last measured at, and
        // at more widths than are remembered.
        for (int width : {120, 40, 400, 120, 60, 70, 80, 90, 100, 110, 130, 140, 40})
            EXPECT_EQ(wrapped.heightForWidth(width), reference.heightForWidth(width)) << "width " << width;
    }
}

} // namespace
} // namespace kelvra
