#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/effectexport/ImageFrameList.h"
#include "editor/ui/UserInterfaceCallbacks.h"

namespace lumeditor::controller::test {

// The user-interface root as the controllers see it, writing down every call in order so a
// test can check what a controller asked of the windows (busy lock, hand-over, refresh).
class RecordingUserInterface final : public ui::UserInterfaceCallbacks {
public:
    void lock(const std::string& text) override { calls.push_back("lock " + text); }
    void unlock() override { calls.push_back("unlock"); }
    void effectAsset(const emberlume::EffectAsset* asset,
                     const commands::CommandStack<emberlume::EffectAsset>* history) override {
        calls.push_back("effectAsset");
        failIfAsked("effectAsset");
        handedAsset = asset;
        handedHistory = history;
    }
    void effectEngine(const emberlume::EffectEngine* engine) override {
        handedEngine = engine;
        calls.push_back("effectEngine");
    }
    void refreshProperty() override { calls.push_back("refreshProperty"); }
    void deselectProperty() override { calls.push_back("deselectProperty"); }
    void changeTheme(settings::ColorTheme theme) override {
        calls.push_back("changeTheme " + std::to_string(static_cast<int>(theme)));
    }
    void changeScale(int scale) override {
        calls.push_back("changeScale " + std::to_string(scale));
        failIfAsked("changeScale");
    }
    void refreshLocalization() override { calls.push_back("refreshLocalization"); }
    void enableScene(bool enabled) override { calls.push_back(enabled ? "enableScene true" : "enableScene false"); }
    void renderPreview(std::shared_ptr<effectexport::ImageFrameList> frames) override {
        calls.push_back(frames ? "renderPreview frames" : "renderPreview none");
        preview = std::move(frames);
    }
    // Kept apart from the calls: an export reports progress once per step.
    void renderProgress(double value) override { progress.push_back(value); }

    std::vector<std::string> calls;
    const emberlume::EffectAsset* handedAsset = nullptr;
    const commands::CommandStack<emberlume::EffectAsset>* handedHistory = nullptr;
    const emberlume::EffectEngine* handedEngine = nullptr;
    std::shared_ptr<effectexport::ImageFrameList> preview;
    std::vector<double> progress;
    // The call that throws instead of doing its work, to test how its failure is reported.
    std::string failingCall;

private:
    void failIfAsked(const std::string& call) const {
        if (call == failingCall) {
            throw std::runtime_error(call + " failed");
        }
    }
};

}
