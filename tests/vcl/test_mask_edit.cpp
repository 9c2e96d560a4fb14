// The file-number field's mask "99999;1;_": keystrokes and assignments against the text read
// back, what the field displays, and whether the change handler ran.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <variant>

#include "vcl/Mask.h"

namespace {

struct Type { const char* keys; };           // typed characters
struct Press { Qt::Key key; Qt::KeyboardModifiers modifiers = Qt::NoModifier; };
struct Assign { const char* text; };         // setText by code

using Step = std::variant<Type, Press, Assign>;

// The steps run in order on a fresh, empty field, and only the state after the last one is
// compared. A case that needs an intermediate check must therefore be split in two.
struct MaskCase {
    const char* name;
    std::vector<Step> steps;
    const char* text;      // Text(): five characters, a blank per empty position
    const char* shown;     // what the field displays
    // Each accepted key or effective assignment counts once. A refused key and an assignment that
    // leaves all positions as they were count nothing.
    int changes;           // runs of the change handler
};

class MaskEditTable : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskEditTable, ReadsBackFivePositions)
{
    const MaskCase& c = GetParam();
    auto edit = std::make_unique<vcl::TMaskEdit>(nullptr);
    edit->setEditMask(QStringLiteral("99999;1;_"));
    // The blank text goes in before the handler is attached, so setting up the field can never add
    // to the count.
    edit->setText(QStringLiteral("     "));
    int changes = 0;
    QStringList seen;
    edit->setOnChange([&](QObject* sender) {
        EXPECT_EQ(sender, edit.get());
        ++changes;
        seen << edit->Text();
    });
    // get_if yields null for an alternative the step does not hold, so the last branch is reached
    // by Assign alone. A fourth kind of step needs its own branch, or std::get throws there.
    for (const Step& step : c.steps) {
        if (auto* type = std::get_if<Type>(&step))
            QTest::keyClicks(edit.get(), QString::fromLatin1(type->keys));
        else if (auto* press = std::get_if<Press>(&step))
            QTest::keyClick(edit.get(), press->key, press->modifiers);
        else
            edit->setText(QString::fromLatin1(std::get<Assign>(step).text));
    }
    EXPECT_EQ(edit->Text().toStdString(), c.text);
    EXPECT_EQ(edit->EditText().toStdString(), c.shown);
    EXPECT_EQ(changes, c.changes);
    // The handler sees the new text already.
    if (!seen.isEmpty())
        EXPECT_EQ(seen.last(), edit->Text());
}

// The name of a case becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores. The counts add up over the steps: "delete_keeps_the_others_in_place" has
// three typed digits and one Delete, which makes 4, while Home and Right only move the cursor.
// Typing 7 over the selected "123" is also 4, because replacing a selection is one change and not
// a removal followed by an insertion.
INSTANTIATE_TEST_SUITE_P(
    Table, MaskEditTable,
    ::testing::Values(
        MaskCase{"two_digits", {Type{"12"}}, "12   ", "12___", 2},
        MaskCase{"after_two_empty_positions", {Press{Qt::Key_Right}, Press{Qt::Key_Right}, Type{"12"}}, "  12 ", "__12_", 2},
        MaskCase{"gap_between_digits", {Type{"1"}, Press{Qt::Key_Right}, Type{"2"}}, "1 2  ", "1_2__", 2},
        MaskCase{"letters_and_signs_refused", {Type{"1a-"}, Type{" "}}, "1    ", "1____", 1},
        MaskCase{"sixth_digit_refused", {Type{"123456"}}, "12345", "12345", 5},
        MaskCase{"backspace_empties_the_last", {Type{"12"}, Press{Qt::Key_Backspace}}, "1    ", "1____", 3},
        MaskCase{"delete_keeps_the_others_in_place",
                 {Type{"123"}, Press{Qt::Key_Home}, Press{Qt::Key_Right}, Press{Qt::Key_Delete}}, "1 3  ", "1_3__", 4},
        MaskCase{"typing_over_a_selection", {Type{"123"}, Press{Qt::Key_A, Qt::ControlModifier}, Type{"7"}},
                 "7    ", "7____", 4},
        MaskCase{"backspace_at_the_start_changes_nothing", {Press{Qt::Key_Backspace}}, "     ", "_____", 0},
        MaskCase{"assignment_fills_from_the_left", {Assign{"12"}}, "12   ", "12___", 1},
        MaskCase{"assignment_of_the_same_number_is_no_change", {Assign{"12"}, Assign{"12"}, Assign{"12   "}},
                 "12   ", "12___", 1},
        MaskCase{"empty_assignment_empties_every_position", {Type{"345"}, Assign{""}}, "     ", "_____", 4},
        MaskCase{"empty_assignment_to_an_empty_field", {Assign{""}}, "     ", "_____", 0},
        MaskCase{"long_text_keeps_its_first_five", {Assign{"1234567"}}, "12345", "12345", 1},
        MaskCase{"assigned_text_is_not_checked", {Assign{"-4x"}}, "-4x  ", "-4x__", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The exception has to cross setText unchanged, and the field must not roll back to its former
// text on the way.
TEST(MaskEdit, AFailingChangeHandlerPassesOnToTheAssigningCode)
{
    vcl::TMaskEdit edit(nullptr);
    edit.setEditMask(QStringLiteral("99999;1;_"));
    edit.setOnChange([](QObject*) { throw rtl::EDatabaseError(QStringLiteral("lost connection")); });
    EXPECT_THROW(edit.setText(QStringLiteral("7")), rtl::EDatabaseError);
    // The text is already the new one when the handler runs.
    EXPECT_EQ(edit.Text(), QStringLiteral("7    "));
}

}  // namespace
