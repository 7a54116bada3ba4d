#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/ui/Dialog.h"

namespace lumeditor::graphics {
class GraphicsDevice;
class Texture;
}

namespace lumeditor::ui {

// The program's name and version beside its logo, and a table of the libraries and fonts the
// program uses, each with a link that opens its licence from the licence folder beside the
// executable through the desktop's opener.
class AboutDialog final : public ActionDialog {
public:
    // Shown name and licence file name; an empty file name shows no link.
    using License = std::pair<std::string, std::string>;
    static const std::vector<License> thirdPartyLicenses;

    // Decoding the embedded logo or creating its texture may throw; the failure reaches the owner.
    explicit AboutDialog(graphics::GraphicsDevice& device);
    ~AboutDialog() override;

    // The folder the licence links open files from: "licenses" beside the executable unless a
    // test sets another.
    void licenseFolder(std::filesystem::path folder) { licenses = std::move(folder); }
    const std::filesystem::path& licenseFolder() const { return licenses; }

    // Opens one licence file; a failure is raised as the error "Failed to open file".
    void openLicense(const std::string& fileName) const;

protected:
    void pushStyle() override;
    void displayInnerContent() override;

private:
    std::unique_ptr<graphics::Texture> logo;
    std::filesystem::path licenses;
};

}
