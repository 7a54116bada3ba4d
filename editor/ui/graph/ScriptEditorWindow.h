#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/codeeditor/CodeEditor.h"
#include "editor/property/EffectObjectId.h"
#include "editor/property/EffectPropertyId.h"
#include "editor/scripting/ScriptMessages.h"
#include "editor/scripting/ScriptProcess.h"
#include "editor/ui/Window.h"

struct ImFont;

namespace lumeditor::ui {

// Generates the keyframes of one animated property from a Lua script: the script returns one
// to four numbers for the global `t` (0 to 1, the position in the object's life), Apply samples
// it and sends the curve, its values held to the property's range as typed values are, as one
// keyframe edit. Lua errors are shown as error markers on the script's lines.
//
// Apply runs the script in the script runner, a process of its own (scripting::ScriptProcess),
// so the window goes on drawing while a script runs, and no script can keep the editor
// waiting: one that passes its time or memory ends with an error that names the limit. The
// result is taken when the run ends; a new Apply, a closed window or another project ends a
// run still going.
//
// The user-interface root calls `update` every frame, `set` when the keyframe editor asks for
// the script editor, `stopScript` when another project comes, `reloadFont` on a change of the
// interface scale, and answers `fileRequest` with a file dialog whose chosen path it hands to
// `loadScript` or `saveScript`.
class ScriptEditorWindow final : public Window {
public:
    static constexpr std::uint32_t minNumKeyframes = 1;
    static constexpr std::uint32_t maxNumKeyframes = 100;
    // The size, in font sizes, that the window opens with when no size of it was saved: the
    // tool bar's width and some twenty lines of code.
    static constexpr float openingWidth = 40.0f;
    static constexpr float openingHeight = 26.0f;
    // A keyframe script is a few lines; a file far larger is not one.
    static constexpr std::uint64_t maxScriptFileSize = std::uint64_t{1} << 20;
    // An error is shown by its first line, cut to this many characters: a script can raise an
    // error of many megabytes, which would be drawn every frame.
    static constexpr std::size_t maxShownErrorLength = 300;

    // A Lua error split into its message and the 1-based script line it names (0: none).
    struct ErrorMessage {
        std::string message;
        std::uint32_t line = 0;

        ErrorMessage() = default;
        explicit ErrorMessage(std::string text) : message(std::move(text)) {}
        ErrorMessage(std::string text, std::uint32_t line) : message(std::move(text)), line(line) {}

        // "[string \"...\"]:12: message" becomes ("message", 12); a text without a decimal
        // line number that fits 32 bits stays whole, on line 0.
        static ErrorMessage fromLua(const std::string& text);
    };

    enum class FileRequest { none, load, save };

    // `limits` bound one Apply as a whole: every sample of the script in it shares them.
    // `runner` is the script runner's executable.
    explicit ScriptEditorWindow(scripting::ScriptLimits limits = {}, std::filesystem::path runner = defaultRunner());

    // The script runner beside the editor's executable.
    static std::filesystem::path defaultRunner();

    // The scripted property; the count is clamped to 1..4 and the text becomes the default
    // script of that count, as an undoable edit. Keyframe count and markers stay.
    void set(const property::EffectObjectId& object, property::EffectPropertyId property, std::uint32_t componentCount);
    // Adds the code font at that size to the atlas; when it can not be added, "Failed to load
    // font" is raised and the editor falls back to the current font. The caller rebuilds the
    // font texture.
    void reloadFont(float size);

    // Starts sampling the script in the runner, ending a run still going (see the class
    // comment); a script that can not be started becomes a marker at once.
    void applyScript();
    // Once a frame: takes the result of a run that ended (the curve is broadcast, errors become
    // markers), and ends the run once the window is closed.
    void update();
    bool scriptRunning() const { return running != nullptr; }
    // Ends a run still going; nothing of it is applied.
    void stopScript();

    // The load or save button pressed since the last call, with the folder to start in.
    FileRequest takeFileRequest();
    const std::filesystem::path& lastDirectory() const { return startDirectory; }
    // The chosen file's text replaces the script (undoably); failures raise "Failed to load
    // script" and leave the text. Only a regular file of at most maxScriptFileSize bytes is read.
    void loadScript(const std::filesystem::path& path);
    // Writes the script in place of the file, atomically; failures raise "Failed to write script".
    // A script longer than maxScriptFileSize bytes, which loadScript would refuse, is not written.
    void saveScript(const std::filesystem::path& path);

    std::uint32_t keyframeCount() const { return numKeyframes; }
    void keyframeCount(std::uint32_t count);
    std::uint32_t componentCount() const { return components; }
    codeeditor::CodeEditor& editor() { return codeEditor; }

protected:
    void displayContent() override;

private:
    // What an Apply sends when its run ends, fixed when it starts.
    struct PendingApply {
        property::EffectObjectId objectId;
        property::EffectPropertyId propertyId{};
        std::uint32_t components = 0;
        std::vector<double> positions;
    };

    void displayToolBar();
    void finishScript(const scripting::ScriptReply& reply);
    void showError(const std::string& text);

    ImFont* codeFont = nullptr;
    property::EffectObjectId objectId;
    property::EffectPropertyId propertyId{};
    std::uint32_t components = 0;
    std::uint32_t numKeyframes = 20;
    codeeditor::CodeEditor codeEditor;
    scripting::ScriptLimits scriptLimits;
    std::filesystem::path runnerPath;
    std::unique_ptr<scripting::ScriptProcess> running;
    PendingApply pending;
    FileRequest pendingFileRequest = FileRequest::none;
    // Asking the system for its clipboard can wait on another program, so it is asked twice a
    // second rather than every frame.
    bool clipboardHasText = false;
    double clipboardCheckedAt = -1.0;
    std::filesystem::path startDirectory;
};

}
