#pragma once

#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

namespace lumeditor::ui::test {

inline void expectNearPoint(ImVec2 actual, ImVec2 expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

struct ScreenSegment {
    ImVec2 a;
    ImVec2 b;
};

// A draw list of the current ImGui context without anti-aliasing: every stroked segment is then
// one quad of four vertices whose short edges have the segment's ends as midpoints, so what was
// drawn can be read back as segments.
class RecordingDrawList {
public:
    RecordingDrawList() : list(ImGui::GetDrawListSharedData()) {
        list._ResetForNewFrame();
        list.Flags = ImDrawListFlags_None;
        list.PushClipRectFullScreen();
        list.PushTextureID(ImGui::GetIO().Fonts->TexID);
    }

    ImDrawList* get() { return &list; }
    int vertexCount() const { return list.VtxBuffer.Size; }

    // Valid while only lines (ImDrawList::AddLine, which offsets by half a pixel) were drawn.
    std::vector<ScreenSegment> lines() const {
        std::vector<ScreenSegment> segments;
        for (int i = 0; i + 3 < list.VtxBuffer.Size; i += 4) {
            const ImDrawVert* v = &list.VtxBuffer[i];
            segments.push_back({ImVec2((v[0].pos.x + v[3].pos.x) * 0.5f - 0.5f, (v[0].pos.y + v[3].pos.y) * 0.5f - 0.5f),
                                ImVec2((v[1].pos.x + v[2].pos.x) * 0.5f - 0.5f, (v[1].pos.y + v[2].pos.y) * 0.5f - 0.5f)});
        }
        return segments;
    }

private:
    ImDrawList list;
};

}
