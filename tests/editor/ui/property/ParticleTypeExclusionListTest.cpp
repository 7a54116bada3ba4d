/*
 * Shows a ParticleTypeExclusionList inside a mouse harness and checks which set it hands back for
 * removals and additions made through its menu. The list does not store the set: body() passes it
 * in, takes over a returned one and counts it, so the following frame draws the result. Tests that
 * alter the set or the effect directly draw a frame before the next input, so that the click meets
 * the new rows. Popups are read from ImGui's stack of open popups, and entries are found by
 * hovering, which is also what opens the submenu.
 */
#include "editor/ui/property/ParticleTypeExclusionList.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "editor/ui/Icons.h"
#include "engine/effect/Effect.h"
#include "tests/support/MouseHarness.h"

namespace lumeditor::ui {
namespace {

using emberlume::id_t;
using Set = std::set<id_t>;

// The list over an effect with the types Sparks (0), Smoke (1) and Dust (2); the owner keeps
// the set and takes every change, as a page that sends it and sees it applied.
class ExclusionListTest : public ::testing::Test {
protected:
    ExclusionListTest() {
        for (const char* name : {"Sparks", "Smoke", "Dust"}) {
            effect.particleTypes().add().name(name);
        }
    }

    void body() {
        if (auto changed = list.display(effect, excluded)) {
            excluded = *changed;
            ++changes;
        }
    }

    // The newest popup is last on the stack and a submenu lies above its menu, so getting the same
    // window as before means that no submenu opened.
    static ImGuiWindow* menu() {
        const auto& stack = ImGui::GetCurrentContext()->OpenPopupStack;
        return stack.empty() ? nullptr : stack.back().Window;
    }

    // Row i of the list box (ids in ascending order); the harness draws without item spacing.
    ImVec2 rowAt(int index) const {
        // With a font height of 13, row 1 is hit at 4 + 19.5 = 23.5. Index 5 gives 75.5, well
        // below the three rows the effect's types can fill.
        const float height = ImGui::GetFontSize();
        return ImVec2(40.0f, 4.0f + height * (static_cast<float>(index) + 0.5f));
    }

    // The menu entry that hovers `id`, found down the newest popup.
    std::optional<ImVec2> entry(ImGuiID id) {
        ImGuiWindow* window = menu();
        if (window == nullptr) {
            return std::nullopt;
        }
        // Steps of two pixels are smaller than a line, so no entry is skipped. On success the
        // pointer stays on the entry, and the tests rely on this to open the add submenu without
        // moving again.
        for (float y = window->Pos.y + 2.0f; y < window->Pos.y + window->Size.y; y += 2.0f) {
            const ImVec2 at(window->Pos.x + 20.0f, y);
            harness.moveTo(at);
            if (GImGui->HoveredId == id) {
                return at;
            }
        }
        return std::nullopt;
    }

    // The ids are hashes of these labels, so the text must match the drawn entry character for
    // character.
    std::string removeLabel(const std::string& name) const { return std::string(icons::minusThick) + " label_remove \"" + name + "\""; }
    static std::string addLabel() { return std::string(icons::plusThick) + " label_add"; }

    emberlume::Effect effect;
    ParticleTypeExclusionList list;
    Set excluded;
    int changes = 0;
    // Declared last because its callback uses the members above, which are therefore constructed
    // before it and destroyed after it.
    test::MouseHarness harness{[this] { body(); }};
};

// Id 9 belongs to no type. Row 1 is the second id in ascending order, 2 for Dust, so removing it
// from {1, 2, 9} has to leave {1, 9}.
TEST_F(ExclusionListTest, TheMenuRemovesTheClickedTypeAndKeepsIdsOfGoneTypes) {
    excluded = {1, 2, 9};
    harness.frame();
    harness.click(rowAt(1), ImGuiMouseButton_Right);
    ImGuiWindow* popup = menu();
    ASSERT_NE(popup, nullptr);
    const auto remove = entry(ImHashStr(removeLabel("Dust").c_str(), 0, popup->ID));
    ASSERT_TRUE(remove.has_value());
    harness.click(*remove);
    harness.frame();
    EXPECT_EQ(excluded, (Set{1, 9})) << "the id of no existing type goes out again";
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(menu(), nullptr);
}

TEST_F(ExclusionListTest, TheAddMenuOffersOnlyTypesNotYetExcluded) {
    struct Row {
        const char* name;
        Set before;
        std::string type;
        bool offered;
        Set after;
    };
    const Row rows[] = {
        {"from nothing", {}, "Smoke", true, {1}},
        {"next to another", {0}, "Dust", true, {0, 2}},
        {"an excluded type is not offered", {0, 2}, "Sparks", false, {0, 2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        excluded = row.before;
        changes = 0;
        harness.frame();
        // Empty space below the rows opens the menu with the add entry only.
        harness.click(rowAt(5), ImGuiMouseButton_Right);
        ImGuiWindow* popup = menu();
        ASSERT_NE(popup, nullptr);
        const auto add = entry(ImHashStr(addLabel().c_str(), 0, popup->ID));
        ASSERT_TRUE(add.has_value());
        // The pointer still rests on the add entry; these frames give the submenu time to open.
        harness.frame();
        harness.frame();
        ImGuiWindow* submenu = menu();
        ASSERT_NE(submenu, popup) << "the add submenu opened";
        const id_t typeId = row.type == "Sparks" ? 0 : row.type == "Smoke" ? 1 : 2;
        // Each type's entry lies in a scope made from its id as an int. The bytes of that int are
        // hashed with the submenu's id as seed, and the result is the seed for the name; another
        // integer width would give another id.
        const int scope = static_cast<int>(static_cast<unsigned int>(typeId));
        const auto type = entry(ImHashStr(row.type.c_str(), 0, ImHashData(&scope, sizeof(scope), submenu->ID)));
        ASSERT_EQ(type.has_value(), row.offered);
        // A type that is not offered has no position, so the click goes to a point away from the
        // menu and must leave the set as it was.
        harness.click(type.value_or(ImVec2(600.0f, 460.0f)));
        harness.frame();
        EXPECT_EQ(excluded, row.after);
        // The counter tells an unchanged set from one that was handed back with equal contents.
        EXPECT_EQ(changes, row.after == row.before ? 0 : 1);
    }
}

// The add entry is still drawn and can be found by hovering, so the test shows that it is disabled
// and not just absent.
TEST_F(ExclusionListTest, WithEveryTypeExcludedTheAddMenuIsDisabled) {
    excluded = {0, 1, 2};
    harness.frame();
    harness.click(rowAt(5), ImGuiMouseButton_Right);
    ImGuiWindow* popup = menu();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(entry(ImHashStr(addLabel().c_str(), 0, popup->ID)).has_value());
    harness.frame();
    harness.frame();
    EXPECT_EQ(menu(), popup) << "the disabled submenu does not open";
}

TEST_F(ExclusionListTest, ATypeThatGoesWhileTheMenuIsOpenIsNotTouched) {
    excluded = {0, 1};
    harness.frame();
    harness.click(rowAt(0), ImGuiMouseButton_Right);
    ImGuiWindow* popup = menu();
    ASSERT_NE(popup, nullptr);
    // The id is computed while Sparks exists and used again after its removal, so both searches
    // look for the same entry.
    const ImGuiID remove = ImHashStr(removeLabel("Sparks").c_str(), 0, popup->ID);
    ASSERT_TRUE(entry(remove).has_value());
    effect.particleTypes().remove(0);
    // The open menu has to be drawn once more without the type before the second search. Id 0 then
    // stays in the set, since a type's disappearance alone is no change to the exclusions.
    harness.frame();
    EXPECT_FALSE(entry(remove).has_value()) << "no remove entry for a type that is gone";
    EXPECT_EQ(excluded, (Set{0, 1}));
    EXPECT_EQ(changes, 0);
}

}
}
