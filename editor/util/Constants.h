#pragma once

#include <cstdint>
#include <limits>

namespace lumeditor::constants {

// Ranges of the render settings of a preview or export. Frame sides have no upper bound here:
// that is the graphics device's largest texture. The capture rate and duration keep a preview
// or export short enough to stay responsive, and the playback speed keeps the simulated time
// per step positive, so that every run ends.
inline constexpr std::uint32_t minFrameSize = 4;
// The frame size the New effect dialog starts from. An effect file opened as the project whose
// render or preview settings hold no usable frame gets those of a new effect of this size.
inline constexpr std::uint32_t defaultFrameSize = 1024;
inline constexpr double minCaptureRate = 1.0;
inline constexpr double maxCaptureRate = 12.0;
inline constexpr double minRenderDuration = 0.01;
inline constexpr double maxRenderDuration = 2.0;
inline constexpr double minRenderDelay = 0.0;
inline constexpr double maxRenderDelay = 1000.0;
inline constexpr double minPlaybackSpeed = 0.1;
inline constexpr double maxPlaybackSpeed = 2.0;
inline constexpr double minPlaybackDuration = -0.1;
inline constexpr double maxPlaybackDuration = 100.0;

// Ranges of the camera and scene values the user interface edits.
inline constexpr double minCameraPosition = -100.0;
inline constexpr double maxCameraPosition = 100.0;
inline constexpr double minCameraYaw = -180.0;
inline constexpr double maxCameraYaw = 180.0;
inline constexpr double minCameraPitch = -89.0;
inline constexpr double maxCameraPitch = 89.0;
inline constexpr double minFieldOfView = 1.0;
inline constexpr double maxFieldOfView = 180.0;
inline constexpr std::int32_t minCameraSpeed = -5;
inline constexpr std::int32_t maxCameraSpeed = 5;
// Edited values stay within the single-precision range the simulation works in.
inline constexpr double largestFloat = static_cast<double>(std::numeric_limits<float>::max());
// Simulation steps per second of an export, as the preferences show its time step.
inline constexpr double minSimulationRate = 1.0;
inline constexpr double maxSimulationRate = 100.0;

// The program's name and version, and where its documentation lives.
inline constexpr char appName[] = "Emberlume";
inline constexpr char appVersion[] = "1.8.1";
inline constexpr char urlDocumenation[] = "https://emberlume.org/docs";

// The editor's own files and folders, beside the executable.
inline constexpr char filenameLog[] = "emberlume.log";
inline constexpr char filenamePreferences[] = "preferences.json";
inline constexpr char filenameLanguages[] = "languages.csv";
inline constexpr char filenameLayout[] = "layout.ini";
// The program that runs keyframe scripts (editor/scripting/runner), built beside the editor.
inline constexpr char filenameScriptRunner[] = "lumeditor-script-runner";
inline constexpr char directoryLicenses[] = "licenses/";
inline constexpr char directoryMaterials[] = "materials/";
inline constexpr char directoryPalettes[] = "palettes/";
inline constexpr char extensionMaterialAssetFile[] = ".emmt";
// A log that has grown beyond this many bytes is started afresh at the next start.
inline constexpr std::uint64_t maxLogFileSize = 10000000;

// Stable ids of the editor's windows: they name the windows in the saved layout, whatever
// the language of their titles.
inline constexpr char windowIdSceneWindow[] = "scene_view";
inline constexpr char windowIdTimelineWindow[] = "timeline";
inline constexpr char windowIdObjectBrowserWindow[] = "object_browser";
inline constexpr char windowIdPropertyWindow[] = "property_window";
inline constexpr char windowIdImageEffectWindow[] = "image_effects";
inline constexpr char windowIdKeyframeEditorWindow[] = "keyframe_editor";
inline constexpr char windowIdEffectInputsWindow[] = "effect_inputs_window";
inline constexpr char windowIdTriggerWindow[] = "trigger_window";
inline constexpr char windowIdComputeGraphWindowWindow[] = "compute_graph_window";
inline constexpr char windowIdMaterialEditorWindow[] = "material_editor_window";
inline constexpr char windowIdScriptEditorWindow[] = "script_editor";
inline constexpr char windowIdRenderWindow[] = "render_window";
inline constexpr char windowIdConversionToolWindow[] = "conversion_tool";
inline constexpr char windowIdMainWindow[] = "main_window";

}
