#pragma once

namespace lumeditor::constants {

// Files every new project loads, relative to the folder of the executable. Sprites and trails
// share one texture.
inline constexpr const char* filenameDefaultSpriteTexture = "sprites/basic_01.png";
inline constexpr const char* filenameDefaultTrailTexture = "sprites/basic_01.png";
inline constexpr const char* filenameDefaultMeshTexture = "sprites/basic_03.png";
inline constexpr const char* filenameDefaultMeshResource = "meshes/cube.obj";

}
