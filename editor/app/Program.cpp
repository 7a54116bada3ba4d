/*
 * Starts the process in a fixed order, then runs the frame loop. The log is created first because
 * the later steps report through it, and the preferences are read before the window, whose title
 * bar depends on them. Window, device and application share one try block, so they are destroyed
 * in reverse order before the log shuts down, and a standard or unknown exception from them
 * becomes the exit status.
 */
#include "editor/app/Program.h"

#include <clocale>
#include <cstdio>
#include <exception>
#include <locale>
#include <string>
#include <system_error>
#include <vector>

#include <sched.h>

#include <spdlog/spdlog.h>

#include "editor/app/Application.h"
#include "editor/events/ApplicationEvents.h"
#include "editor/graphics/GraphicsDeviceGL3.h"
#include "editor/log/Log.h"
#include "editor/platform/CrashHandler.h"
#include "editor/platform/SystemPaths.h"
#include "editor/platform/TerminationSignals.h"
#include "editor/platform/Window.h"
#include "editor/settings/UserSettingsFile.h"
#include "editor/util/Constants.h"

namespace emberlume::resources {
// Each array comes with its size, because sizeof cannot be taken of an extern array of unknown
// length.
extern const char AppIcon16_png[];
extern const std::size_t AppIcon16_pngSize;
extern const char AppIcon32_png[];
extern const std::size_t AppIcon32_pngSize;
extern const char AppIcon48_png[];
extern const std::size_t AppIcon48_pngSize;
extern const char AppIcon256_png[];
extern const std::size_t AppIcon256_pngSize;
}

namespace lumeditor {

namespace {

constexpr std::int32_t windowWidth = 1280;
constexpr std::int32_t windowHeight = 720;
constexpr std::int32_t minWindowWidth = 960;
constexpr std::int32_t minWindowHeight = 540;

platform::Window::CompressedImage compressedIcon(const char* data, std::size_t size) {
    return platform::Window::CompressedImage{size, reinterpret_cast<const unsigned char*>(data)};
}

void setWindowIcons(platform::Window& window) {
    namespace resources = emberlume::resources;
    // A standard exception raised here ends as a log line, so a bad icon does not stop the
    // start-up.
    try {
        window.icon(std::vector<platform::Window::CompressedImage>{
            compressedIcon(resources::AppIcon16_png, resources::AppIcon16_pngSize),
            compressedIcon(resources::AppIcon32_png, resources::AppIcon32_pngSize),
            compressedIcon(resources::AppIcon48_png, resources::AppIcon48_pngSize),
            compressedIcon(resources::AppIcon256_png, resources::AppIcon256_pngSize)});
    } catch (const std::exception& failure) {
        spdlog::error("Failed to load application icon: {}", failure.what());
    }
}

void createLog(const std::filesystem::path& path) {
    try {
        log::Log::create("main", path, constants::maxLogFileSize);
    } catch (const std::exception& failure) {
        // Without a log file the editor still works; its lines go to standard error.
        log::Log::createOnStandardError("main");
        // Logged only after the fallback exists, so that the warning itself has somewhere to go.
        spdlog::warn("Failed to open log file \"{}\": {}", path.string(), failure.what());
    }
}

std::filesystem::path freeDamagedPath(const std::filesystem::path& path) {
    std::filesystem::path candidate = path;
    candidate += ".damaged";
    // symlink_status looks at the link itself, so a dangling link counts as taken and the later
    // rename cannot replace it. With ".damaged" and ".damaged-2" present, the loop body runs for 2
    // and 3 and ends at ".damaged-3".
    for (int number = 2; std::filesystem::exists(std::filesystem::symlink_status(candidate)); ++number) {
        candidate = path;
        candidate += ".damaged-" + std::to_string(number);
    }
    return candidate;
}

}

settings::UserSettings loadStartupSettings(const std::filesystem::path& path) {
    try {
        return settings::loadUserSettings(path);
    } catch (const std::exception& failure) {
        spdlog::warn("Failed to load user settings: {}", failure.what());
    }
    // With an error code, neither a missing file nor a refused rename throws here. Only a regular
    // file is moved; a folder at this path stays where it is.
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) {
        std::filesystem::path aside = freeDamagedPath(path);
        std::filesystem::rename(path, aside, error);
        if (error) {
            spdlog::warn("Failed to keep unreadable user settings \"{}\": {}", path.string(), error.message());
        } else {
            spdlog::warn("Kept unreadable user settings as \"{}\"", aside.string());
        }
    }
    return settings::UserSettings{};
}

int runProgram(int argumentCount, char** arguments) {
    // C++ streams follow the global locale object, printf and strtod the C locale; both are set so
    // that the decimal separator stays a point.
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
    std::filesystem::path directory = platform::executablePath().parent_path();
    createLog(directory / constants::filenameLog);
    spdlog::info("Starting...");
    platform::CrashHandler crashHandler;
    // From the start: a signal during the start-up is handled at the first frame.
    platform::TerminationSignals::install();
    settings::UserSettings settings = loadStartupSettings(directory / constants::filenamePreferences);

    int status = 0;
    try {
        spdlog::info("Creating window...");
        platform::Window window(constants::appName, windowWidth, windowHeight,
                                settings.userInterfaceSettings.customTitleBar, false);
        window.limitSize(minWindowWidth, minWindowHeight, -1, -1);
        setWindowIcons(window);
        graphics::GraphicsDeviceGL3 device;
        // Only the first argument counts; without one the project path is empty.
        std::filesystem::path projectPath = argumentCount >= 2 ? std::filesystem::path(arguments[1]) : std::filesystem::path();
        // Declared last and so destroyed first, while the window and device it holds references to
        // still exist.
        Application application(window, device, settings, projectPath, directory);
        while (!window.shouldClose()) {
            // Tested before the frame's work, so no further frame runs once a request is seen; the
            // loop ends whatever the application does with the event.
            if (platform::TerminationSignals::requested()) {
                spdlog::info("Closing on a termination signal...");
                application.onEvent(ui::CloseEvent{true});
                break;
            }
            window.pollEvents();
            application.run();
            window.flush();
            sched_yield();
        }
    } catch (const std::exception& failure) {
        // Unwinding has already destroyed the application, device and window when this runs.
        spdlog::critical("Unexpected exception: {}", failure.what());
        // The log may be a file nobody looks at: a failed start must also say why where the
        // program was started.
        std::fprintf(stderr, "%s: %s\n", constants::appName, failure.what());
        status = 1;
    } catch (...) {
        spdlog::critical("Unexcepted exception");
        status = 1;
    }
    // Reached after a normal close and after a caught failure alike, once the destructors in the
    // try block can no longer log.
    log::Log::shutdown();
    return status;
}

}
