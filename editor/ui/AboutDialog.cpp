/*
 * Builds the about dialog and draws its content anew each time it is displayed. The constructor
 * uploads the embedded logo once and works out the licence folder; drawing then shows the logo,
 * the version text and one table row per entry of the licence list. A click on a row's link goes
 * to `openLicense`, which joins the file name to the folder and hands the path to the desktop.
 */
#include "editor/ui/AboutDialog.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <stdexcept>

#include <imgui.h>

#include "editor/assets/ImageImport.h"
#include "editor/events/ErrorEvent.h"
#include "editor/graphics/Texture.h"
#include "editor/platform/DesktopOpener.h"
#include "editor/platform/SystemPaths.h"
#include "editor/ui/Icons.h"
#include "editor/ui/ImGuiWidgetUtil.h"
#include "editor/util/Constants.h"

namespace emberlume::resources {
// `extern` gives these constants external linkage, which const objects at namespace scope
// otherwise lack. The array is declared without a bound, so sizeof can not be used on it and the
// size comes as a second symbol.
extern const char AppIcon48_png[];
extern const std::size_t AppIcon48_pngSize;
}

namespace lumeditor::ui {

namespace {

constexpr int aboutDialogFlags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoSavedSettings;
constexpr float logoSide = 48.0f;

// Decodes the embedded bytes in memory and passes the pixels on as four 8-bit channels. The
// decoded image is a local, so its pixels exist only until this returns.
std::unique_ptr<graphics::Texture> createLogo(graphics::GraphicsDevice& device) {
    emberlume::ImageResource image = assets::loadImageFromMemory(
        reinterpret_cast<const std::uint8_t*>(emberlume::resources::AppIcon48_png),
        static_cast<std::uint32_t>(emberlume::resources::AppIcon48_pngSize), emberlume::ColorSpace::linear, false);
    return std::make_unique<graphics::Texture>(device, graphics::TextureDataFormat::rgba8, image.width(),
                                               image.height(), graphics::DataType::uint8, graphics::PixelFormat::rgba,
                                               false, image.data().data());
}

// Built from the executable's own path, so the result does not depend on the working directory.
std::filesystem::path defaultLicenseFolder() {
    return platform::executablePath().parent_path() / constants::directoryLicenses;
}

}

// What the program links and shows, as the build copies their licences beside it (see
// cmake/CopyLicenses.cmake): the Debian packages' copyright files, and the licence of the
// icon font's subset that the project carries.
const std::vector<AboutDialog::License> AboutDialog::thirdPartyLicenses{
    {"zlib", "LICENSE-zlib.txt"},
    {"spdlog", "LICENSE-spdlog.txt"},
    {"{fmt}", "LICENSE-fmt.txt"},
    {"OpenGL Mathematics (GLM)", "LICENSE-glm.txt"},
    {"JSON for Modern C++ (nlohmann/json)", "LICENSE-json.txt"},
    {"The OpenGL Extension Wrangler Library (GLEW)", "LICENSE-glew.txt"},
    {"GLFW", "LICENSE-glfw.txt"},
    {"Dear ImGui", "LICENSE-imgui.txt"},
    {"tinyobjloader", "LICENSE-tinyobjloader.txt"},
    {"stb_image", "LICENSE-stb.txt"},
    {"stb_image_write", "LICENSE-stb.txt"},
    {"stb_truetype", "LICENSE-stb.txt"},
    {"libogg", "LICENSE-libogg.txt"},
    {"libtheora", "LICENSE-libtheora.txt"},
    {"libvpx", "LICENSE-libvpx.txt"},
    {"FFmpeg (libavcodec, libavformat, libswscale, libavutil)", "LICENSE-ffmpeg.txt"},
    {"x264", "LICENSE-x264.txt"},
    {"Lua", "LICENSE-lua.txt"},
    {"GCC runtime libraries (libstdc++, libgcc)", "LICENSE-gcc.txt"},
    {"Font: Open Sans", "LICENSE-opensans.txt"},
    {"Font: Noto Sans CJK", "LICENSE-notocjk.txt"},
    {"Font: Inconsolata", "LICENSE-inconsolata.txt"},
    {"Font: Material Design Icons", "LICENSE-materialdesignicons.txt"},
};

AboutDialog::AboutDialog(graphics::GraphicsDevice& device)
    : ActionDialog("label_about", icons::informationVariantCircle, aboutDialogFlags, true), logo(createLogo(device)),
      licenses(defaultLicenseFolder()) {
    addAction(1, "label_ok");
}

// Defined here because the header only declares `Texture`, and destroying the unique_ptr needs the
// complete type.
AboutDialog::~AboutDialog() = default;

// An exception that left here would skip the PopID and EndTable of `displayInnerContent`, which
// calls this in the middle of a row. The missing file is thrown inside the try, so it is reported
// the same way as a failure of the lookup or the opener.
void AboutDialog::openLicense(const std::string& fileName) const {
    try {
        std::filesystem::path path = licenses / fileName;
        // The opener's own answer to a missing file differs from desktop to desktop.
        if (!std::filesystem::is_regular_file(path)) {
            throw std::runtime_error("License file \"" + path.generic_string() + "\" not found");
        }
        platform::openFile(path);
    } catch (const std::exception& failure) {
        raiseError("Failed to open file", failure.what());
    }
}

void AboutDialog::pushStyle() {
    // Applies when the window appears: 20 font sizes wide, such as 320 pixels with a 16 pixel
    // font. A height of 0 leaves that axis to fit the content.
    ImGui::SetNextWindowSize(ImVec2(20.0f * ImGui::GetFontSize(), 0.0f), ImGuiCond_Appearing);
}

void AboutDialog::displayInnerContent() {
    const float fontSize = ImGui::GetFontSize();
    std::string version = std::string(constants::appName) + "\nVersion " + constants::appVersion;
    ImGui::Image(logo->internalId(), ImVec2(logoSide, logoSide));
    ImGui::SameLine();
    // Position 0 wraps at the right edge of the window's content, so a long name or version
    // continues on the next line beside the logo.
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(version.c_str(), version.c_str() + version.size());
    ImGui::PopTextWrapPos();
    ImGui::Spacing();
    ImGui::Spacing();
    ImGui::Spacing();
    ImGui::TextUnformatted("Third-Party Software:");
    ImGui::Spacing();
    constexpr ImGuiTableFlags tableFlags = ImGuiTableFlags_RowBg | ImGuiTableFlags_Borders |
                                           ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_ScrollY;
    // The height of 14 font sizes bounds the scrolling area, so a longer list scrolls instead of
    // stretching the dialog. EndTable may be called only when BeginTable returned true, hence the
    // return without it.
    if (!ImGui::BeginTable("licenses", 2, tableFlags, ImVec2(0.0f, 14.0f * fontSize))) {
        return;
    }
    ImGui::TableSetupColumn("Software", ImGuiTableColumnFlags_WidthFixed, 18.0f * fontSize);
    ImGui::TableSetupColumn("License", ImGuiTableColumnFlags_WidthFixed, 8.0f * fontSize);
    ImGui::TableHeadersRow();
    const ImU32 linkColor = ImGui::GetColorU32(ImGuiCol_Text, 1.0f);
    for (std::size_t row = 0; row < thirdPartyLicenses.size(); ++row) {
        const License& license = thirdPartyLicenses[row];
        // The links all carry the label "LICENSE", so the row number tells them apart for ImGui.
        // The file name would not do, since several rows share one.
        ImGui::PushID(static_cast<int>(row));
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(license.first.c_str());
        ImGui::TableNextColumn();
        if (!license.second.empty() && ImGui::Link("LICENSE", linkColor, 1.0f)) {
            openLicense(license.second);
        }
        ImGui::PopID();
    }
    ImGui::EndTable();
}

}
