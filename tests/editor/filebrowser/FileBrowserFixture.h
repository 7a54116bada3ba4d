#pragma once

#include "tests/support/ImGuiGlFrame.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <filesystem>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>
#include <stb_image_write.h>

#include "editor/events/ErrorEvent.h"
#include "editor/events/EventChannel.h"
#include "editor/filebrowser/FilePanel.h"
#include "editor/filebrowser/FilePreviewCache.h"
#include "editor/settings/UserInterfaceSettings.h"
#include "tests/support/ScratchFolder.h"

namespace lumeditor::ui::test {

// An image whose left half is red and right half blue, so a thumbnail shows which side is which.
inline void writeHalvesPng(const std::filesystem::path& path, int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 255);
    for (std::size_t at = 0; at < pixels.size(); at += 4) {
        const bool left = static_cast<int>((at / 4) % static_cast<std::size_t>(width)) < width / 2;
        pixels[at] = left ? 255 : 0;
        pixels[at + 1] = 0;
        pixels[at + 2] = left ? 0 : 255;
    }
    if (stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4) == 0) {
        throw std::runtime_error("Failed to write \"" + path.string() + "\"");
    }
}

// Error events raised while it lives.
struct RaisedErrors {
    RaisedErrors() { events::EventChannel::subscribe<ErrorEvent>(this); }
    ~RaisedErrors() { events::EventChannel::withdraw<ErrorEvent>(this); }
    RaisedErrors(const RaisedErrors&) = delete;
    RaisedErrors& operator=(const RaisedErrors&) = delete;
    void onEvent(const ErrorEvent& event) { titles.push_back(event.title); }
    std::vector<std::string> titles;
};

// A file panel filling a window of the whole display, on a real context with the shared preview
// cache, as the dialogs embed it.
class FilePanelFixture {
public:
    FilePanelFixture() = default;

    void draw() {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        panel.size(ImVec2(0.0f, 0.0f));
        panel.display();
        ImGui::End();
        cache.releaseResources();
    }
    void frame() {
        screen.frame([this] { draw(); });
    }
    // Frames until the lister has answered and the panel took the answer.
    void settle() {
        panel.directoryLister().waitUntilIdle();
        frame();
    }
    std::vector<std::string> shownNames() const {
        std::vector<std::string> names;
        for (const FileMetadata* entry : panel.shownEntries()) {
            names.push_back(entry->name);
        }
        return names;
    }

    // The child window that shows the listing (ImGui names children after their parents).
    static ImGuiWindow* childWindow(const char* id) {
        for (ImGuiWindow* window : GImGui->Windows) {
            if (std::strstr(window->Name, id) != nullptr) {
                return window;
            }
        }
        return nullptr;
    }
    // The middle of a row of the table view, below its header.
    static ImVec2 tableRow(int row) {
        ImGuiWindow* listing = childWindow("directory_panel");
        const float rowHeight = ImGui::GetFontSize() + 2.0f * ImGui::GetStyle().CellPadding.y;
        return ImVec2(listing->Pos.x + 60.0f, listing->Pos.y + rowHeight * (static_cast<float>(row) + 1.5f));
    }

    lumeditor::test::ImGuiGlFrame screen{900, 520};
    settings::UserInterfaceSettings settings;
    FilePreviewCache cache{*screen.gl.device, settings};
    FilePanel panel{cache};
    emberlume::test::ScratchFolder folder{"file-panel"};
};

}
