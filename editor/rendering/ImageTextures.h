#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "editor/graphics/GraphicsDevice.h"
#include "editor/rendering/GraphicsResourceCollection.h"
#include "engine/effect/ImageResource.h"

namespace lumeditor::rendering {

// Brings the textures "texture-" + id of the images in line with them: makes a missing
// texture, remakes one that was made from other pixels (a re-imported file, another project's
// image under the same id), and removes the textures of `owned` ids that the images no longer
// hold. `owned` then holds the ids of the images. An unchanged image costs a look-up and a
// pointer comparison: the collection keeps the image each texture was made from.
void refreshImageTextures(graphics::GraphicsDevice& device, GraphicsResourceCollection& resources,
                          const std::unordered_map<std::string, emberlume::ImageResource>& images,
                          std::unordered_set<std::string>& owned);

}
