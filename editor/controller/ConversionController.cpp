/*
 * Runs a batch conversion as a queued job. The event handler enqueues two functions: the job calls
 * convertFiles, and the completion passes the resulting map to the sink. convertFiles takes the
 * sources in order and records for each path whether it was converted, skipped or failed.
 */
#include "editor/controller/ConversionController.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include <spdlog/spdlog.h>

#include "editor/conversion/VersionUpdateEffectAssetConverter.h"

namespace lumeditor::controller {

using conversion::ConversionResult;
using conversion::VersionUpdateEffectAssetConverter;

namespace {

// The text is passed as an argument and not as the format string, so braces in a path or message
// are printed as they are.
void logConverterMessage(VersionUpdateEffectAssetConverter::MessageLevel level, const std::string& text) {
    if (level == VersionUpdateEffectAssetConverter::MessageLevel::warning) {
        spdlog::warn("{}", text);
    } else {
        spdlog::debug("{}", text);
    }
}

}

ConversionController::ConversionController(task::AsyncTaskQueue& asyncTaskQueue, ResultSink applyConversionResults)
    : asyncTaskQueue(asyncTaskQueue), applyConversionResults(std::move(applyConversionResults)) {
    Events::subscribe(this);
}

ConversionController::~ConversionController() { Events::unsubscribe(this); }

void ConversionController::dispatch() { Events::dispatch(); }

void ConversionController::onEvent(const ui::ConversionEvent& event) {
    spdlog::info("Converting {} effect files to \"{}\"...", event.files.size(), event.destination.generic_string());
    // The job holds its own copy of the event, because the handler's reference may be gone when it
    // runs. The completion captures this, so the controller must still exist then.
    asyncTaskQueue.enqueue([request = event] { return convertFiles(request); },
                           [this](const conversion::ConversionResults& results) { applyConversionResults(results); });
}

conversion::ConversionResults ConversionController::convertFiles(const ui::ConversionEvent& request) {
    VersionUpdateEffectAssetConverter converter(logConverterMessage);
    conversion::ConversionResults results;
    for (const auto& source : request.files) {
        auto key = source.generic_string();
        std::error_code error;
        // With an error code the check returns false instead of throwing, so a path that can not
        // be examined is skipped too.
        if (!std::filesystem::is_regular_file(source, error)) {
            results[key] = ConversionResult::skipped;
            continue;
        }
        try {
            converter.convert(source, request.destination / source.filename());
            results[key] = ConversionResult::converted;
        } catch (const std::exception& failure) {
            spdlog::error("Failed to convert \"{}\": {}", key, failure.what());
            results[key] = ConversionResult::failed;
        }
    }
    return results;
}

}
