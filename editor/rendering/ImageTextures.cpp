/*
 * Keeps the device textures in step with the effect's images. Textures whose id has left the image
 * map are removed first, then each remaining image is compared with the one its texture was made
 * from, and the texture is created anew only if pixels or layout differ. `owned` carries the ids
 * from call to call, so the caller must keep it between frames.
 */
#include "editor/rendering/ImageTextures.h"

#include "editor/graphics/Texture.h"
#include "editor/rendering/TextureFactory.h"

namespace lumeditor::rendering {

namespace {

const std::string texturePrefix = "texture-";

// Equal bytes do not prove equal images: 2x8 and 4x4 pixels take the same amount of data, yet need
// different textures.
bool sameLayout(const emberlume::ImageResource& a, const emberlume::ImageResource& b) {
    return a.width() == b.width() && a.height() == b.height() && a.channels() == b.channels() &&
           a.colorSpace() == b.colorSpace();
}

}

void refreshImageTextures(graphics::GraphicsDevice& device, GraphicsResourceCollection& resources,
                          const std::unordered_map<std::string, emberlume::ImageResource>& images,
                          std::unordered_set<std::string>& owned) {
    for (auto id = owned.begin(); id != owned.end();) {
        if (images.contains(*id)) {
            ++id;
            continue;
        }
        if (resources.contains(texturePrefix + *id)) {
            resources.remove(texturePrefix + *id);
        }
        id = owned.erase(id);
    }
    for (const auto& [id, image] : images) {
        std::string name = texturePrefix + id;
        owned.insert(id);
        const auto* source = resources.imageSource(name);
        if (source != nullptr && resources.containsWithType<graphics::Texture>(name) && sameLayout(*source, image)) {
            if (source->sharesPixels(image)) {
                continue;
            }
            // Equal pixels in another array (another copy of the same file): adopt the array, so
            // the next frames compare pointers again.
            if (source->data() == image.data()) {
                resources.imageSource(name, image);
                continue;
            }
        }
        resources.add(name, createImageTexture(device, image));
        resources.imageSource(name, image);
    }
}

}
