#pragma once

#include <string>
#include <vector>

#include "editor/ui/UserInterface.h"

namespace lumeditor::controller::test {

// The user-interface root as the controllers see it, writing down every call in order so a
// test can check what a controller asked of the windows (busy lock, hand-over, refresh).
class RecordingUserInterface final : public ui::UserInterface {
public:
    void lock(const std::string& text) override { calls.push_back("lock " + text); }
    void unlock() override { calls.push_back("unlock"); }
    void effectAsset(const emberlume::EffectAsset* asset,
                     const commands::CommandStack<emberlume::EffectAsset>* history) override {
        handedAsset = asset;
        handedHistory = history;
        calls.push_back("effectAsset");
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
    void changeScale(int scale) override { calls.push_back("changeScale " + std::to_string(scale)); }
    void refreshLocalization() override { calls.push_back("refreshLocalization"); }

    std::vector<std::string> calls;
    const emberlume::EffectAsset* handedAsset = nullptr;
    const commands::CommandStack<emberlume::EffectAsset>* handedHistory = nullptr;
    const emberlume::EffectEngine* handedEngine = nullptr;
};

}
